# The project's write steps: the checks and the confirmation every page write goes through.
nolda_sources(
  SOURCES confirm.cpp
  TESTS confirm_test.cpp)
