# Cascade sources and conditions: the light source scanner, the conditions of a rule and
# their verdict for a viewport width, with the small media evaluator.
list(APPEND NOLDA_SOURCES
  css/cascade/source.cpp
  css/cascade/media.cpp
  css/cascade/rules.cpp
  css/cascade/conditions.cpp)
list(APPEND NOLDA_TEST_SOURCES
  css/cascade/source_test.cpp
  css/cascade/media_test.cpp
  css/cascade/rules_test.cpp
  css/cascade/conditions_test.cpp)
