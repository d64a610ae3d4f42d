# The project's write steps that work on the open project: frame owners, files a step
# created, and the pieces the structural write shares with other steps.
nolda_sources(
  SOURCES frames.cpp structural.cpp validate.cpp
  TESTS frames_test.cpp validate_test.cpp)
