# Selector matching over the real-world pages, simple selectors and `:has()` apart.
nolda_bench(select_bench SOURCES select_bench.cpp)
