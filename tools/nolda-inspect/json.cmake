# nolda-inspect json: our JSON reader and compact writer.
list(APPEND NOLDA_INSPECT_SOURCES inspect_json.cpp)
