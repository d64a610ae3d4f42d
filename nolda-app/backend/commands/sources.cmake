# Request records the server reads itself.
nolda_sources(
  SOURCES requests.cpp
  TESTS requests_test.cpp)
