# Quick scans of one stylesheet text: keyframes rules, selectors, custom properties and the
# shared function helpers.
list(APPEND NOLDA_SOURCES
  css/scan/keyframes.cpp
  css/scan/selectors.cpp
  css/scan/resources.cpp
  css/scan/custom_properties.cpp)
list(APPEND NOLDA_TEST_SOURCES
  css/scan/keyframes_test.cpp
  css/scan/selectors_test.cpp
  css/scan/resources_test.cpp
  css/scan/custom_properties_test.cpp)
