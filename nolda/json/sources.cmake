# The JSON reader, writer and record mapping.
list(APPEND NOLDA_SOURCES json/value.cpp json/read.cpp json/write.cpp json/record.cpp)
list(APPEND NOLDA_TEST_SOURCES json/value_test.cpp json/read_test.cpp json/write_test.cpp json/suite_test.cpp json/record_test.cpp)
