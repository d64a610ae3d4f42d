# The pages on the canvas and the editor's session state.
nolda_sources(SOURCES commands.cpp)
