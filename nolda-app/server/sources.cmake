# The engine server: the command table joined from the features' rows, dispatch, the
# reader loop with its lanes, start-up and shutdown.
nolda_sources(
  SOURCES command_table.cpp dispatch.cpp serve.cpp run.cpp
  TESTS command_table_test.cpp dispatch_test.cpp server_test.cpp)
