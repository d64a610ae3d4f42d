list(APPEND NOLDA_SOURCES core/utf8.cpp)
list(APPEND NOLDA_TEST_SOURCES core/utf8_test.cpp)
