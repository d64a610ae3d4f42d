# The mutation engine's records, errors and reference rules.
nolda_sources(
  SOURCES engine.cpp error.cpp mutation.cpp
  TESTS engine_test.cpp error_test.cpp mutation_test.cpp)
