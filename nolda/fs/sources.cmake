# The safe-file module: no-follow walking, exclusive and atomic writes, capped reads.
nolda_sources(
  SOURCES safe_file.cpp walk.cpp
  TESTS safe_file_test.cpp walk_test.cpp)
