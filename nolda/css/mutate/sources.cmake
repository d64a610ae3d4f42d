# The stylesheet edit engine: theme-variable and design-system value changes.
nolda_sources(
  SOURCES engine.cpp error.cpp resolve.cpp scoped.cpp
  TESTS engine_test.cpp scoped_test.cpp)
