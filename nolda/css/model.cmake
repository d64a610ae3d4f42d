# The stylesheet model and its reading step, on the CSS syntax tree.
list(APPEND NOLDA_SOURCES css/model.cpp css/scan.cpp)
list(APPEND NOLDA_TEST_SOURCES css/model_test.cpp css/scan_test.cpp)
