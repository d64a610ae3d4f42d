# The least of compositions: the composition root and the takes folder.
nolda_sources(
  SOURCES animation.cpp takes.cpp
  TESTS animation_test.cpp)
