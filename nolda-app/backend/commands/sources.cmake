# Command requests and the held-folder commands.
nolda_sources(
  SOURCES held.cpp requests.cpp
  TESTS held_test.cpp requests_test.cpp)
