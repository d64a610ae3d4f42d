# The least of publications: what tells a publication root.
nolda_sources(
  SOURCES root.cpp)
