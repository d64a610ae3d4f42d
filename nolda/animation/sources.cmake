# The least of compositions: the takes folder.
nolda_sources(
  SOURCES takes.cpp)
