# Page reading: our tokenizer alone, our whole Page::parse, and gumbo on the same pages.
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
nolda_bench(page_bench SOURCES page_bench.cpp DEPS PkgConfig::GUMBO)
