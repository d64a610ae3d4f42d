# Stylesheet scoping: scope verification, the selector and keyframes rewrites, and the
# rewrite of a whole design-system stylesheet into one scope.
list(APPEND NOLDA_SOURCES
  css/scope/verify.cpp
  css/scope/selectors.cpp
  css/scope/keyframes.cpp
  css/scope.cpp)
list(APPEND NOLDA_TEST_SOURCES
  css/scope/verify_test.cpp
  css/scope/selectors_test.cpp
  css/scope/keyframes_test.cpp
  css/scope_test.cpp)
