# Command dispatch, host requests and events.
list(APPEND NOLDA_APP_SOURCES
  backend/dispatch.cpp
  backend/host_call.cpp
  backend/events.cpp
  backend/commands/held.cpp)
list(APPEND NOLDA_APP_TEST_SOURCES
  backend/dispatch_test.cpp
  backend/host_call_test.cpp
  backend/events_test.cpp
  backend/commands/held_test.cpp)
