// nolda-inspect charref decode FILE|-
//
// What the character-reference decoder of page text and attribute values makes of the
// input: {"text": the decoded text, "offsets": [[decoded offset, raw offset], ...]}, one
// pair at the start of every decoded unit (a copied character or a whole reference) and a
// final pair of the two lengths. Offsets are bytes; a byte of the decoded text that is not
// well-formed UTF-8 is printed as U+FFFD, its offsets unchanged.
#include "nolda/text/charref.hpp"

#include <string>
#include <vector>

#include "nolda/json/value.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

namespace json = nolda::json;

Got<json::Value> decode(const std::vector<std::string>& args) {
  const std::string input = NOLDA_TRY(read_input(args[0]));
  const nolda::text::charref::DecodedWithOffsets decoded =
      nolda::text::charref::decode_with_offsets(input);
  json::Value offsets = json::Value::array();
  for (const auto& [at, raw] : decoded.offsets)
    offsets.push(json::Value::array({json::Value(at), json::Value(raw)}));
  json::Value out = json::Value::object();
  out.set("text", text_value(decoded.text));
  out.set("offsets", std::move(offsets));
  return out;
}

[[maybe_unused]] const bool registered =
    register_operation("charref", "decode", "FILE|-", decode, 1, 1);

}  // namespace
}  // namespace nolda_inspect
