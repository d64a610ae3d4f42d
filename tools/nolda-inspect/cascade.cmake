# nolda-inspect cascade PAGE [--sheet FILE]... [--width PX] NODE-ID [PROPERTY]: the cascade's
# answers for one element.
list(APPEND NOLDA_INSPECT_SOURCES cascade.cpp)
