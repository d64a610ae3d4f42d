# Selectors: the parser and right-to-left matcher over the element adapter and its board view.
nolda_sources(
  SOURCES element.cpp selector_match.cpp selector_parse.cpp
  TESTS element_test.cpp)
