// Fuzz target for the JSON reader and record decoding.
//
// Reading never crashes; what reads, written compactly (and canonically), reads back
// equal; the general reader, a document and a free-form value decoded from the same text
// agree on the outcome and its sentence, and the document's view on every value; record
// decoding from text, from the read value and from the document runs to an answer, the
// same from both of these.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nolda/json/document.hpp"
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

// The document's numbers have the kinds and values that the number reader of record
// decoding (which takes every step, never the short ways) gives their text.
void check_numbers(View v, std::string_view text) {
  for (View item : v.elements()) check_numbers(item, text);
  for (const MemberView m : v.members()) check_numbers(m.value, text);
  if (!v.is_number()) return;
  std::size_t end = v.offset();
  while (end < text.size() &&
         std::string_view("+-.0123456789eE").find(text[end]) != std::string_view::npos)
    ++end;
  const std::string_view number = text.substr(v.offset(), end - v.offset());
  auto as_u64 = from_text<std::uint64_t>(number);
  auto as_i64 = from_text<std::int64_t>(number);
  auto as_f64 = from_text<double>(number);
  check(as_f64.has_value());
  switch (v.kind()) {
    case Kind::U64:
      check(as_u64.has_value() && *as_u64 == *v.as_u64());
      break;
    case Kind::I64:
      check(!as_u64.has_value() && as_i64.has_value() && *as_i64 == *v.as_i64());
      break;
    default:
      check(!as_u64.has_value() && !as_i64.has_value());
      check(std::bit_cast<std::uint64_t>(*as_f64) == std::bit_cast<std::uint64_t>(*v.as_f64()));
      break;
  }
}

}  // namespace fuzz_json

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fuzz_json;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = parse(text);
  auto free_form = from_text<Value>(text);
  auto document = Document::parse_borrowed(text);
  check(value.has_value() == free_form.has_value());
  check(value.has_value() == document.has_value());
  if (value) {
    check(*free_form == *value);
    check(document->root() == *value);
    check(to_compact(document->root()) == to_compact(*value));
    check(to_canonical(document->root()) == to_canonical(*value));
    check_numbers(document->root(), text);
    auto from_document = from_value<Doc>(document->root());
    auto from_built = from_value<Doc>(*value);
    check(from_document.has_value() == from_built.has_value());
    if (!from_document) check(from_document.error() == from_built.error());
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
    check(value.error() == document.error());
  }
  (void)from_text<Doc>(text);
  (void)from_text<Node>(text);
  return 0;
}
