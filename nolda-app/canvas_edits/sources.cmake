# Edits on the canvas: history, nodes, text, layout, gestures, boards, comments, the theme
# and fonts.
nolda_sources(SOURCES commands.cpp)
