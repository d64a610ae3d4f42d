# Page frames and the repair of frame links.
list(APPEND NOLDA_SOURCES frame.cpp frame_links.cpp)
list(APPEND NOLDA_TEST_SOURCES frame_test.cpp frame_links_test.cpp)
