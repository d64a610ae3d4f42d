# The board pictures the host draws and the engine keeps: their records and commands.
nolda_sources(
  SOURCES requests.cpp commands.cpp
  TESTS requests_test.cpp)
