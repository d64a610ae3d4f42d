# Component sets, their props, instance overrides and structure guards.
nolda_sources(
  SOURCES axes.cpp guard.cpp overrides.cpp props.cpp read.cpp
  TESTS axes_test.cpp guard_test.cpp overrides_test.cpp props_test.cpp read_test.cpp)
