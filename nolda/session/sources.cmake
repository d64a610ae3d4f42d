# Page and vector document sessions: the engine's view of each open file.
nolda_sources(
  SOURCES document.cpp page.cpp prepare.cpp types.cpp
  TESTS document_test.cpp page_test.cpp prepare_test.cpp types_test.cpp)
