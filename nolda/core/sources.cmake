# Result, channels, guarded state and UTF-8 helpers shared by every layer.
nolda_sources(
  SOURCES utf8.cpp
  TESTS channel_test.cpp guarded_test.cpp result_test.cpp utf8_test.cpp)
