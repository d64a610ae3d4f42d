# Projects and the application: the project lifecycle commands, settings, agent skills,
# the platform capabilities of the host's web view and shutdown.
nolda_sources(
  SOURCES capabilities.cpp commands.cpp
  TESTS capabilities_test.cpp)
