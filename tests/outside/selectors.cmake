# The selector engine against the npm packages specificity (specificity) and css-select
# over htmlparser2 (matching), on fixture pages and the real-world pages of
# ../shared/corpus/html-real.
add_test(NAME outside_selectors
  COMMAND ${NOLDA_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/check_selectors.mjs
          $<TARGET_FILE:nolda-inspect> ../shared/corpus/html-real
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(outside_selectors PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 600
  LABELS outside)
