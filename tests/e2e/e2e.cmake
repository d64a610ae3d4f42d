# The scripted host (a small library every end-to-end test of nolda-backend uses), the
# end-to-end tests that drive the real program through it, and a demo of one exchange.
nolda_library(nolda_scripted_host SOURCES scripted_host.cpp DEPS nolda)

# Tests of the scripted host itself run small system programs (cat, sh) and need no engine.
set(NOLDA_E2E_TEST_SOURCES scripted_host_test.cpp)
if(TARGET nolda-backend)
  list(APPEND NOLDA_E2E_TEST_SOURCES backend_e2e_test.cpp)
endif()
nolda_test(nolda_e2e_test SOURCES ${NOLDA_E2E_TEST_SOURCES} DEPS nolda_scripted_host)

if(TARGET nolda-backend)
  # Each test starts the program it was built beside.
  target_compile_definitions(nolda_e2e_test PRIVATE
    NOLDA_BACKEND_PATH="$<TARGET_FILE:nolda-backend>")
  add_dependencies(nolda_e2e_test nolda-backend)

  nolda_program(nolda-host-demo SOURCES host_demo.cpp DEPS nolda_scripted_host)
  add_dependencies(nolda-host-demo nolda-backend)
endif()
