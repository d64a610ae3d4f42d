# The request records that the engine server reads itself, and their readers.
list(APPEND NOLDA_APP_SOURCES backend/commands/requests.cpp)
list(APPEND NOLDA_APP_TEST_SOURCES backend/commands/requests_test.cpp)
