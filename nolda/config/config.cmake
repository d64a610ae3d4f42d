# The project configuration file `nolda.config.json`: its formatting preferences.
list(APPEND NOLDA_SOURCES config/formatting.cpp)
list(APPEND NOLDA_TEST_SOURCES config/formatting_test.cpp)
