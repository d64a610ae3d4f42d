# Helpers shared by every library, program and test of the tree.

# Warnings for our own code only; outside code is compiled without them.
set(NOLDA_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
# g++ 12 reports -Wrestrict and -Wmaybe-uninitialized inside libstdc++'s string and optional
# when optimising (GCC bugs 105651 and 105562); they are not about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND NOLDA_WARNINGS -Wno-restrict -Wno-maybe-uninitialized)
endif()

# nolda_library(NAME SOURCES ... [DEPS ...]): one static library per library folder.
# The repository root is the only include root, so includes name their library.
function(nolda_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${NOLDA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# nolda_sources([SOURCES ...] [TESTS ...]): called from a folder's sources.cmake, adds that
# folder's files (named relative to it) to NOLDA_SOURCES and NOLDA_TEST_SOURCES of the
# library that includes it.
function(nolda_sources)
  cmake_parse_arguments(ARG "" "" "SOURCES;TESTS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "nolda_sources: unexpected ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  list(TRANSFORM ARG_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
  list(TRANSFORM ARG_TESTS PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
  set(NOLDA_SOURCES ${NOLDA_SOURCES} ${ARG_SOURCES} PARENT_SCOPE)
  set(NOLDA_TEST_SOURCES ${NOLDA_TEST_SOURCES} ${ARG_TESTS} PARENT_SCOPE)
endfunction()

# nolda_program(NAME SOURCES ... [DEPS ...])
function(nolda_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${NOLDA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# nolda_test(NAME SOURCES ... [DEPS ...]): one GoogleTest binary, its cases registered with CTest.
# Tests run from the repository root so that testdata/ and ../shared/corpus/ resolve.
function(nolda_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${NOLDA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE NOLDA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60)
endfunction()
