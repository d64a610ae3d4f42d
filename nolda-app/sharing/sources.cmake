# Shares, link copies and their comments, and kits.
nolda_sources(SOURCES commands.cpp)
