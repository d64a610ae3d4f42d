# Spans, lines, edit lists, minimal text edits, character references and indentation.
nolda_sources(
  SOURCES charref.cpp edit.cpp indent.cpp lines.cpp parse.cpp span.cpp text.cpp
  TESTS charref_test.cpp edit_test.cpp lines_test.cpp parse_test.cpp span_test.cpp text_test.cpp)
