# The page services (ids, copies, style imports, dynamic content, frames, components) on
# arbitrary pages, seeded with real pages.
nolda_fuzz(fuzz_page_services fuzz_page_services.cpp 2000 ${NOLDA_CORPUS}/html-real ${PROJECT_SOURCE_DIR}/testdata/fuzz/select)
