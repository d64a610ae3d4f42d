# json_bench: our JSON reader and writer beside nlohmann::ordered_json and RapidJSON
# (header-only; Debian nlohmann-json3-dev and rapidjson-dev, see scripts/install-deps).
find_path(NOLDA_NLOHMANN_INCLUDE nlohmann/json.hpp)
find_path(NOLDA_RAPIDJSON_INCLUDE rapidjson/document.h)
if(NOT NOLDA_NLOHMANN_INCLUDE OR NOT NOLDA_RAPIDJSON_INCLUDE)
  message(FATAL_ERROR "json_bench needs nlohmann-json3-dev and rapidjson-dev; run scripts/install-deps")
endif()
nolda_bench(json_bench SOURCES json_bench.cpp)
target_include_directories(json_bench SYSTEM PRIVATE ${NOLDA_NLOHMANN_INCLUDE} ${NOLDA_RAPIDJSON_INCLUDE})
