# The cascade over a real stylesheet: construction, and both queries for every element of
# a large real page.
nolda_bench(cascade_bench SOURCES cascade_bench.cpp)
