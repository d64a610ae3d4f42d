# Selector matching over the page tree: the selector parser and matcher with the element
# adapter and its board view, the top-level artboards and the page's design space.
list(APPEND NOLDA_SOURCES
  cascade/element.cpp
  cascade/selector_parse.cpp
  cascade/selector_match.cpp
  artboard.cpp
  design_space.cpp)
list(APPEND NOLDA_TEST_SOURCES
  cascade/element_test.cpp
  artboard_test.cpp
  design_space_test.cpp)
