# The page reader on arbitrary bytes, seeded with real pages and the html5lib test inputs.
nolda_fuzz(fuzz_page fuzz_page.cpp 5000 ${NOLDA_CORPUS}/html-real ${NOLDA_CORPUS}/html5lib-tests)
