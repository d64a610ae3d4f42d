# The CSS syntax layer: tokenizer with trivia, node arena, recursive-descent parser and
# the typed grammars that mark what cannot be understood.
nolda_sources(
  SOURCES anb.cpp cursor.cpp grammar.cpp identifier.cpp parse.cpp tokenizer.cpp tree.cpp
  TESTS anb_test.cpp cursor_test.cpp grammar_test.cpp identifier_test.cpp parse_test.cpp
         suite_test.cpp tokenizer_test.cpp tree_test.cpp)
