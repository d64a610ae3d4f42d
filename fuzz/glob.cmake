# The glob matcher on arbitrary patterns and paths.
nolda_fuzz(fuzz_glob fuzz_glob.cpp 20000 ${PROJECT_SOURCE_DIR}/testdata/fuzz/glob)
