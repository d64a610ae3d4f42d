# The project's write steps: the checks and the confirmation every page write goes through,
# and the pieces the structural write shares with other steps.
nolda_sources(
  SOURCES confirm.cpp frames.cpp structural.cpp validate.cpp
  TESTS confirm_test.cpp frames_test.cpp validate_test.cpp)
