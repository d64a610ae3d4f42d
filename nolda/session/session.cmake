# Page sessions: the engine's view of each open page with its undo history, and the least of
# the scene model that a session needs to tell a scene page.
list(APPEND NOLDA_SOURCES session/types.cpp session/session.cpp scene/scene.cpp)
list(APPEND NOLDA_TEST_SOURCES session/types_test.cpp session/session_test.cpp
     scene/scene_test.cpp)
