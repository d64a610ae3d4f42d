# The JSON reader, writer and record mapping.
nolda_sources(
  SOURCES document.cpp read.cpp record.cpp value.cpp write.cpp
  TESTS document_test.cpp read_test.cpp record_test.cpp suite_test.cpp value_test.cpp write_test.cpp)
