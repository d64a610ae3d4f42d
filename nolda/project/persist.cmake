# Project errors, atomic writes of project files and folders held by descriptor.
list(APPEND NOLDA_SOURCES project/error.cpp project/persist.cpp project/held.cpp)
list(APPEND NOLDA_TEST_SOURCES project/error_test.cpp project/persist_test.cpp
  project/held_test.cpp)
