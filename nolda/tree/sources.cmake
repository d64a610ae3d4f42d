# The HTML page reader: tokenizer, tree builder, pages and content-model refusals.
nolda_sources(
  SOURCES build.cpp content_model.cpp optional_end_tags.cpp page.cpp tag.cpp tokenizer.cpp
           tree.cpp
  TESTS build_test.cpp content_model_test.cpp optional_end_tags_test.cpp page_test.cpp
         tag_test.cpp tokenizer_test.cpp tree_test.cpp)
