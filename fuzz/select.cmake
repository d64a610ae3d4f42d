# The selector engine on arbitrary selectors and pages.
nolda_fuzz(fuzz_select fuzz_select.cpp 20000 ${PROJECT_SOURCE_DIR}/testdata/fuzz/select)
