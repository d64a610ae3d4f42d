# Comment documents: their files, records and reader, and the stored files they refer to.
nolda_sources(
  SOURCES attachments.cpp comments.cpp
  TESTS attachments_test.cpp comments_test.cpp)
