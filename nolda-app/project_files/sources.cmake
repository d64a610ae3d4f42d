# The pages, folders and files of a project, the resources served from it and its assets.
nolda_sources(SOURCES commands.cpp)
