# nolda-inspect css FILE|-: what the stylesheet model makes of a CSS file.
list(APPEND NOLDA_INSPECT_SOURCES inspect_css.cpp)
