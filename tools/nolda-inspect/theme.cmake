# nolda-inspect theme FILE|-: the theme variables, design tokens and scope values of a
# stylesheet.
list(APPEND NOLDA_INSPECT_SOURCES inspect_theme.cpp)
