# The project configuration, placing of files, system frames and design-system scope uses.
list(APPEND NOLDA_SOURCES
  project/config.cpp
  project/placing.cpp
  project/system_frames.cpp
  scope_uses.cpp)
list(APPEND NOLDA_TEST_SOURCES
  project/config_test.cpp
  project/placing_test.cpp
  project/system_frames_test.cpp
  scope_uses_test.cpp)
