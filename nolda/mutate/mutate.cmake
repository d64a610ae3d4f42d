# The mutation engine's records, errors and reference rules.
list(APPEND NOLDA_SOURCES mutate/references.cpp mutate/mutation.cpp mutate/error.cpp)
list(APPEND NOLDA_TEST_SOURCES mutate/references_test.cpp mutate/mutation_test.cpp
     mutate/error_test.cpp)
