# The least of the scene model: what tells a scene page.
nolda_sources(
  SOURCES scene.cpp
  TESTS scene_test.cpp)
