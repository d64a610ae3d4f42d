# The CSS syntax layer: tokenizer with trivia, node arena, recursive-descent parser and
# the typed grammars that mark what cannot be understood; the at-rule table, the identifier
# decoder, and the byte cursor and prelude readers of the small scanners above.
nolda_sources(
  SOURCES anb.cpp at_rules.cpp cursor.cpp grammar.cpp identifier.cpp parse.cpp
           preludes.cpp tokenizer.cpp tree.cpp
  TESTS anb_test.cpp at_rules_test.cpp cursor_test.cpp grammar_test.cpp identifier_test.cpp
         parse_test.cpp preludes_test.cpp suite_test.cpp tokenizer_test.cpp tree_test.cpp)
