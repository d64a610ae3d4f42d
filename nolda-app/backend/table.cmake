# The command table, the held store of outside changes, the background admission gate
# and the platform capabilities report.
list(APPEND NOLDA_APP_SOURCES
  backend/command_table.cpp
  backend/external_hold.cpp
  backend/admission.cpp
  backend/capabilities.cpp)
list(APPEND NOLDA_APP_TEST_SOURCES
  backend/capabilities_test.cpp
  backend/external_hold_test.cpp
  backend/admission_test.cpp
  backend/command_table_test.cpp)
