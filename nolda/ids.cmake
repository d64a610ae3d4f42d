# Node ids, id sources, the engine settings they are minted under, and page copies.
list(APPEND NOLDA_SOURCES id_source.cpp node_id.cpp mutate/engine.cpp page_copy.cpp)
list(APPEND NOLDA_TEST_SOURCES id_source_test.cpp node_id_test.cpp mutate/engine_test.cpp
     page_copy_test.cpp)
