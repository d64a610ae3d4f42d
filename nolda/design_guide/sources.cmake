# Design-guide names.
nolda_sources(
  SOURCES name.cpp)
