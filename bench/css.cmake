# Stylesheet reading: the CSS tokenizer alone and the whole syntax tree.
nolda_bench(css_bench SOURCES css_bench.cpp)
