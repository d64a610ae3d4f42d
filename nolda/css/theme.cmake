# Theme variables, scope values, design tokens and the stylesheet edit engine.
list(APPEND NOLDA_SOURCES
  css/variables.cpp
  css/scope_values.cpp
  css/tokens.cpp
  css/mutate/error.cpp
  css/mutate/resolve.cpp
  css/mutate/engine.cpp
  css/mutate/scoped.cpp)
list(APPEND NOLDA_TEST_SOURCES
  css/variables_test.cpp
  css/scope_values_test.cpp
  css/tokens_test.cpp
  css/mutate/engine_test.cpp
  css/mutate/scoped_test.cpp)
