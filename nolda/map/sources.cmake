# The least of maps: what tells a map page.
nolda_sources(
  SOURCES read.cpp
  TESTS read_test.cpp)
