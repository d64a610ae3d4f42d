# The session of theme.css: its hash, outside changes, prepared writes and history;
# theme-variable references and design-guide tables.
nolda_sources(
  SOURCES beside.cpp design_guide.cpp theme.cpp theme_references.cpp
  TESTS beside_test.cpp design_guide_test.cpp theme_references_test.cpp theme_test.cpp)
