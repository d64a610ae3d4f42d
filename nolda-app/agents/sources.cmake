# Agents, captures and page imports.
nolda_sources(SOURCES commands.cpp)
