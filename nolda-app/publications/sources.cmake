# Docs, maps and publications.
nolda_sources(SOURCES commands.cpp)
