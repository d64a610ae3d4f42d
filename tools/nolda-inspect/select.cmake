# nolda-inspect select PAGE SELECTOR...: specificity and matches of selectors on a page.
list(APPEND NOLDA_INSPECT_SOURCES select.cpp)
