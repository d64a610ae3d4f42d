# nolda-inspect page FILE|-: what the page reader makes of an HTML file.
list(APPEND NOLDA_INSPECT_SOURCES inspect_page.cpp)
