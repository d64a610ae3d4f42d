# Spans, lines, minimal text edits, character references, edit lists and inline declarations.
list(APPEND NOLDA_SOURCES
  charref.cpp decl_scanner.cpp declarations.cpp edit.cpp lines.cpp text.cpp)
list(APPEND NOLDA_TEST_SOURCES
  charref_test.cpp decl_scanner_test.cpp declarations_test.cpp edit_test.cpp lines_test.cpp
  text_test.cpp)
