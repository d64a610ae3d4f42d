# File kinds and globs, read-only areas, spaces, examples, entry records and the design
# guide's name; with the least of the publication and composition tests they need.
list(APPEND NOLDA_SOURCES
  project/glob.cpp
  project/path_text.cpp
  project/read_only.cpp
  project/spaces.cpp
  project/kinds.cpp
  project/examples.cpp
  project/entries.cpp
  design_guide/name.cpp
  publication/root.cpp
  animation/takes.cpp)
list(APPEND NOLDA_TEST_SOURCES
  project/glob_test.cpp
  project/read_only_test.cpp
  project/spaces_test.cpp
  project/kinds_test.cpp
  project/examples_test.cpp
  project/entries_test.cpp)
