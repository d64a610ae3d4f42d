# Page safety checks and the page style block: dynamic content detection and style imports.
list(APPEND NOLDA_SOURCES html_safety.cpp page_style.cpp)
list(APPEND NOLDA_TEST_SOURCES html_safety_test.cpp page_style_test.cpp)
