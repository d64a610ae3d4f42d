# Cascade sources and conditions: the light source scanner, the conditions of a rule and
# their verdict for a viewport width, with the small media evaluator.
list(APPEND NOLDA_SOURCES
  cascade/source.cpp
  cascade/media.cpp
  cascade/rules.cpp
  cascade/conditions.cpp)
list(APPEND NOLDA_TEST_SOURCES
  cascade/source_test.cpp
  cascade/media_test.cpp
  cascade/rules_test.cpp
  cascade/conditions_test.cpp)
