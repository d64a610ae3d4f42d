# Result, channels, guarded state, packed record lists, UTF-8 and ASCII helpers shared by every
# layer.
nolda_sources(
  SOURCES ascii.cpp packed.cpp utf8.cpp
  TESTS ascii_test.cpp channel_test.cpp guarded_test.cpp packed_test.cpp result_test.cpp
        utf8_test.cpp)
