# The engine server: frames, the host handle, lanes, start-up and shutdown.
list(APPEND NOLDA_APP_SOURCES
  backend/protocol.cpp
  backend/backend.cpp
  backend/canvas.cpp
)
list(APPEND NOLDA_APP_TEST_SOURCES
  backend/protocol_test.cpp
  backend/backend_test.cpp
)
