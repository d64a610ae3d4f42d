# The safe-file module: no-follow walking, exclusive and atomic writes, capped reads.
list(APPEND NOLDA_SOURCES fs/safe_file.cpp fs/walk.cpp)
list(APPEND NOLDA_TEST_SOURCES fs/safe_file_test.cpp fs/walk_test.cpp)
