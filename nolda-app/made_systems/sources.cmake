# Design systems made from a brief, and the briefs.
nolda_sources(SOURCES commands.cpp)
