# The engine server: frames, the host handle, lanes, command dispatch and its table, host
# requests and events, the held store of outside changes, the background admission gate,
# the platform capabilities report, start-up and shutdown.
nolda_sources(
  SOURCES admission.cpp backend.cpp canvas.cpp capabilities.cpp command_table.cpp dispatch.cpp
          events.cpp external_hold.cpp host_call.cpp protocol.cpp
  TESTS admission_test.cpp backend_test.cpp capabilities_test.cpp command_table_test.cpp
        dispatch_test.cpp events_test.cpp external_hold_test.cpp host_call_test.cpp
        protocol_test.cpp)
