# What the engine server and its features build on, leaves first: the server's error
# sentences, frames (`protocol`), the host connection and frame writing (`host`), the
# request record with the readers and encoders arms use (`handler`), the canvas, command
# rows, host requests, events, admission, and the held store of outside changes.
nolda_sources(
  SOURCES error.cpp protocol.cpp host.cpp handler.cpp canvas.cpp command_row.cpp host_call.cpp
          events.cpp admission.cpp external_hold.cpp held.cpp
  TESTS protocol_test.cpp handler_test.cpp host_call_test.cpp events_test.cpp admission_test.cpp
        external_hold_test.cpp held_test.cpp)
