# Compositions and motion: animations, previews, templates, exports and media.
nolda_sources(SOURCES commands.cpp motion.cpp)
