# The JSON reader and record decoding, seeded with the JSONTestSuite files.
nolda_fuzz(fuzz_json fuzz_json.cpp 50000 ${NOLDA_CORPUS}/json-test-suite)
