// Fuzz target for the JSON reader and record decoding.
//
// Reading never crashes; what reads, written compactly (and canonically), reads back
// equal; the general reader and a free-form value decoded from the same text agree on
// the outcome and its sentence; record decoding from text and from the read value runs
// to an answer.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nolda/json/read.hpp"
#include "nolda/json/record.hpp"
#include "nolda/json/write.hpp"

namespace fuzz_json {

using namespace nolda::json;

struct Leaf {
  std::uint8_t a = 0;
  std::optional<std::string> b;
};
auto json_record(Of<Leaf>) {
  return record<Leaf>("Leaf", field("a", &Leaf::a), field("b", &Leaf::b));
}

struct Other {
  std::vector<double> xs;
  Value rest;
};
auto json_record(Of<Other>) {
  return record<Other>("Other", field("xs", &Other::xs).or_default(),
                       field("rest", &Other::rest).or_default())
      .deny_unknown_fields();
}

using Node = std::variant<Leaf, Other>;
auto json_tagged(Of<Node>) { return tagged<Node>("Node", "kind", "leaf", "other"); }

struct Doc {
  std::string name;
  std::vector<Node> nodes;
  std::map<std::string, std::int32_t> counts;
  std::optional<Node> focus;
};
auto json_record(Of<Doc>) {
  return record<Doc>("Doc", field("name", &Doc::name).or_default(),
                     field("nodes", &Doc::nodes).or_default(),
                     field("counts", &Doc::counts).or_default(), field("focus", &Doc::focus));
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace fuzz_json

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fuzz_json;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = parse(text);
  auto free_form = from_text<Value>(text);
  check(value.has_value() == free_form.has_value());
  if (value) {
    check(*free_form == *value);
    auto compact = to_compact(*value);
    check(compact.has_value());
    auto again = parse(*compact);
    check(again.has_value() && *again == *value);
    auto canonical = to_canonical(*value);
    check(canonical.has_value());
    auto again2 = parse(*canonical);
    check(again2.has_value() && *again2 == *value);
    auto from_tree = from_value<Doc>(*value);
    if (from_tree) {
      auto written = to_compact(to_value(*from_tree));
      // Floats read from text are finite, so a decoded record always writes.
      check(written.has_value());
      check(from_value<Doc>(*parse(*written)).has_value());
    }
  } else {
    check(value.error() == free_form.error());
  }
  (void)from_text<Doc>(text);
  (void)from_text<Node>(text);
  return 0;
}
