# The layout sidecar `.nolda/layout.json`: the document with its last good copy and the
# record of what was seen and written, board moves, the boards section, auto-layout marks,
# the sidecar patch of canvas edits, and putting path-keyed entries back.
nolda_sources(
  SOURCES boards.cpp document.cpp marks.cpp moves.cpp patch.cpp relocate.cpp
  TESTS boards_test.cpp document_test.cpp moves_test.cpp patch_test.cpp)
