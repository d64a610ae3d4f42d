# The design systems of the library: listing, naming, details, menus and examples.
nolda_sources(SOURCES commands.cpp)
