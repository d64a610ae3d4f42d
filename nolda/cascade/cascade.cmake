# The cascade of one stylesheet and its two queries: the declarations that style an
# element, and where one property's value comes from.
list(APPEND NOLDA_SOURCES
  cascade/shorthands.cpp
  cascade/candidate.cpp
  cascade/cascade.cpp
  cascade/matched.cpp
  cascade/provenance.cpp)
list(APPEND NOLDA_TEST_SOURCES
  cascade/candidate_test.cpp
  cascade/cascade_test.cpp
  cascade/matched_test.cpp
  cascade/provenance_test.cpp)
