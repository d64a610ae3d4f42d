# The session of theme.css: its hash, outside changes, prepared writes and history; the
# history carried across outside edits; theme-variable references; design-guide tables.
list(APPEND NOLDA_SOURCES
  theme_session/theme_session.cpp
  theme_session/beside.cpp
  theme_session/theme_references.cpp
  theme_session/design_guide.cpp)
list(APPEND NOLDA_TEST_SOURCES
  theme_session/theme_session_test.cpp
  theme_session/beside_test.cpp
  theme_session/theme_references_test.cpp
  theme_session/design_guide_test.cpp)
