# The project model: configuration and formatting, errors, atomic writes, held folders,
# kinds and globs, read-only areas, spaces, examples, entries, asset folders, vector
# documents, system frames, scope uses and the working copy.
nolda_sources(
  SOURCES asset_events.cpp asset_folders.cpp config.cpp entries.cpp error.cpp examples.cpp
          formatting.cpp glob.cpp held.cpp kinds.cpp path_text.cpp persist.cpp placing.cpp
          read_only.cpp scope_uses.cpp spaces.cpp system_frames.cpp vectors.cpp working_copy.cpp
  TESTS asset_folders_test.cpp config_test.cpp entries_test.cpp error_test.cpp examples_test.cpp
        formatting_test.cpp glob_test.cpp held_test.cpp kinds_test.cpp persist_test.cpp
        placing_test.cpp read_only_test.cpp scope_uses_test.cpp spaces_test.cpp
        system_frames_test.cpp vectors_test.cpp working_copy_test.cpp)
