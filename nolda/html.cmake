# The HTML page reader: tokenizer, tree builder, pages and content-model refusals.
list(APPEND NOLDA_SOURCES
  tokenizer.cpp
  tag.cpp
  tree/tree.cpp
  tree/build.cpp
  tree/optional_end_tags.cpp
  page.cpp
  content_model.cpp)
list(APPEND NOLDA_TEST_SOURCES
  tokenizer_test.cpp
  tag_test.cpp
  tree/tree_test.cpp
  tree/build_test.cpp
  tree/optional_end_tags_test.cpp
  page_test.cpp
  content_model_test.cpp)
