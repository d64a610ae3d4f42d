# nolda-inspect page FILE|- [--frames] [--components] [--dynamic]: what the page reader makes of
# an HTML file, and what the page services make of it.
list(APPEND NOLDA_INSPECT_SOURCES inspect_page.cpp)
