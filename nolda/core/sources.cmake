list(APPEND NOLDA_SOURCES core/utf8.cpp hash/hash.cpp)
list(APPEND NOLDA_TEST_SOURCES
  core/utf8_test.cpp
  core/result_test.cpp
  core/channel_test.cpp
  core/guarded_test.cpp
  hash/hash_test.cpp)
