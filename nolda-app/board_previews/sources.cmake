# The board pictures the host draws and the engine keeps.
nolda_sources(SOURCES commands.cpp)
