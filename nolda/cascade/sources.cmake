# The cascade of one stylesheet: rule conditions, the media evaluator, matched
# declarations and where one property's value comes from.
nolda_sources(
  SOURCES candidate.cpp cascade.cpp conditions.cpp matched.cpp media.cpp provenance.cpp rules.cpp
           shorthands.cpp
  TESTS candidate_test.cpp cascade_test.cpp conditions_test.cpp matched_test.cpp media_test.cpp
         provenance_test.cpp rules_test.cpp)
