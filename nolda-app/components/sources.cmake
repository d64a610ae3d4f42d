# Components and the design systems a project uses.
nolda_sources(SOURCES commands.cpp)
