# The CSS syntax layer: tokenizer with trivia, node arena, recursive-descent parser.
list(APPEND NOLDA_SOURCES
  css/syntax/tokenizer.cpp
  css/syntax/tree.cpp
  css/syntax/parse.cpp
  css/syntax/anb.cpp
  css/syntax/grammar.cpp)
list(APPEND NOLDA_TEST_SOURCES
  css/syntax/tokenizer_test.cpp
  css/syntax/tree_test.cpp
  css/syntax/parse_test.cpp
  css/syntax/suite_test.cpp
  css/syntax/anb_test.cpp
  css/syntax/grammar_test.cpp)
