# BLAKE3 and SHA-256 digests of file contents.
nolda_sources(
  SOURCES hash.cpp
  TESTS hash_test.cpp)
