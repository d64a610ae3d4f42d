# The CSS syntax reader on arbitrary bytes, seeded with real stylesheets and the CSS
# parsing test inputs.
nolda_fuzz(fuzz_css fuzz_css.cpp 20000 ${NOLDA_CORPUS}/css-real ${NOLDA_CORPUS}/css-parsing-tests)
