# Stylesheet scoping: scope verification, the selector and keyframes rewrites, and the
# rewrite of a whole design-system stylesheet into one scope.
nolda_sources(
  SOURCES keyframes.cpp scope.cpp selectors.cpp verify.cpp
  TESTS keyframes_test.cpp scope_test.cpp selectors_test.cpp verify_test.cpp)
