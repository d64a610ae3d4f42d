# Scenes: edits, resources, locks, renders and their pictures.
nolda_sources(SOURCES commands.cpp)
