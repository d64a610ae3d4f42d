# Quick scans of one stylesheet text: keyframes rules, selectors, custom properties and
# resources.
nolda_sources(
  SOURCES custom_properties.cpp keyframes.cpp resources.cpp selectors.cpp
  TESTS custom_properties_test.cpp keyframes_test.cpp resources_test.cpp
         selectors_test.cpp)
