# Asset files: what kind a file is by its name.
nolda_sources(
  SOURCES kinds.cpp
  TESTS kinds_test.cpp)
