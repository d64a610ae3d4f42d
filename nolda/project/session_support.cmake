# The working copy's marking and the vector document session's source checks: what page
# write confirmation and the vector read and write of the project thread need of them.
list(APPEND NOLDA_SOURCES project/working_copy.cpp document_session.cpp)
list(APPEND NOLDA_TEST_SOURCES project/working_copy_test.cpp document_session_test.cpp)
