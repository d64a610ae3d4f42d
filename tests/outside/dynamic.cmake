# Dynamic content detection against parse5: every real-world page of
# ../shared/corpus/html-real and every html5lib tree-construction input in which parse5
# finds a script, an event handler, an embedded document or a javascript: URL must read
# as dynamic.
add_test(NAME outside_dynamic
  COMMAND ${NOLDA_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/check_dynamic.mjs
          $<TARGET_FILE:nolda-inspect> ../shared/corpus
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(outside_dynamic PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 900
  LABELS outside)
