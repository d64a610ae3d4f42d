# The project model: configuration and formatting, errors, atomic writes, held folders,
# kinds and globs, read-only areas, spaces, examples, entries, asset folders, vector
# documents, system frames, scope uses and the working copy.
nolda_sources(
  SOURCES asset_events.cpp asset_folders.cpp asset_sources.cpp config.cpp confirm.cpp entries.cpp error.cpp events.cpp examples.cpp
          formatting.cpp glob.cpp held.cpp kinds.cpp move_history.cpp page_events.cpp path_text.cpp persist.cpp placing.cpp
          project.cpp read_only.cpp reconcile.cpp scope_uses.cpp spaces.cpp system_frames.cpp vectors.cpp working_copy.cpp
          writer.cpp
  TESTS asset_folders_test.cpp asset_sources_test.cpp config_test.cpp confirm_test.cpp design_systems_test.cpp entries_test.cpp error_test.cpp examples_test.cpp
        formatting_test.cpp glob_test.cpp held_test.cpp kinds_test.cpp page_events_test.cpp persist_test.cpp
        placing_test.cpp project_test.cpp read_only_test.cpp reconcile_test.cpp scope_uses_test.cpp spaces_test.cpp
        system_frames_test.cpp vectors_test.cpp working_copy_test.cpp)
