# Component sets, their props, instance overrides and structure guards.
list(APPEND NOLDA_SOURCES
  component/props.cpp component/axes.cpp component/read.cpp component/overrides.cpp
  component/guard.cpp)
list(APPEND NOLDA_TEST_SOURCES
  component/props_test.cpp component/axes_test.cpp component/read_test.cpp
  component/overrides_test.cpp component/guard_test.cpp)
