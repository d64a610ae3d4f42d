# One fragment per reader under test.
include(${CMAKE_CURRENT_LIST_DIR}/json.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/page.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/css.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/select.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/glob.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/page_services.cmake OPTIONAL)
