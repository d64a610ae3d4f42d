# Vector documents.
nolda_sources(SOURCES commands.cpp)
