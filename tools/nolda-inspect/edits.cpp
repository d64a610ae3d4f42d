// nolda-inspect edits OPERATION SOURCE|- EDITS...: edit lists against a source text.
//
// EDITS is a JSON argument (the text, or @FILE): an array of {"span": [start, end],
// "replacement": text}, or of [[start, end], text].
//
//   apply SOURCE|- EDITS           {"text": the source with the edits applied}
//   compose SOURCE|- FIRST SECOND  {"edits": one list against the source doing what FIRST
//                                  and then SECOND (planned against FIRST's result) do,
//                                  "text": its result}
//   invert SOURCE|- EDITS          {"edits": the list that takes the result of EDITS back to
//                                  the source}
//
// A list the edit module refuses prints its sentence ("edits [0, 4) and [2, 6) overlap").
#include <string>
#include <vector>

#include "nolda/json/value.hpp"
#include "nolda/text/edit.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

namespace json = nolda::json;
namespace edit = nolda::text::edit;

template <class T>
Got<T> answer(nolda::Result<T, nolda::ApplyError> result) {
  if (!result) return nolda::fail(refusal(result.error().to_string()));
  return std::move(*result);
}

Got<json::Value> apply(const std::vector<std::string>& args) {
  const std::string source = NOLDA_TRY(read_input(args[0]));
  const std::vector<nolda::Edit> edits = NOLDA_TRY(edits_argument(args[1], "EDITS"));
  const std::string text = NOLDA_TRY(answer(edit::apply_edits(source, edits)));
  json::Value out = json::Value::object();
  out.set("text", text_value(text));
  return out;
}

Got<json::Value> compose(const std::vector<std::string>& args) {
  const std::string source = NOLDA_TRY(read_input(args[0]));
  const std::vector<nolda::Edit> first = NOLDA_TRY(edits_argument(args[1], "FIRST"));
  const std::vector<nolda::Edit> second = NOLDA_TRY(edits_argument(args[2], "SECOND"));
  const std::vector<nolda::Edit> composed = NOLDA_TRY(answer(edit::compose(source, first, second)));
  const std::string text = NOLDA_TRY(answer(edit::apply_edits(source, composed)));
  json::Value out = json::Value::object();
  out.set("edits", edits_value(composed));
  out.set("text", text_value(text));
  return out;
}

Got<json::Value> invert(const std::vector<std::string>& args) {
  const std::string source = NOLDA_TRY(read_input(args[0]));
  const std::vector<nolda::Edit> edits = NOLDA_TRY(edits_argument(args[1], "EDITS"));
  const std::vector<nolda::Edit> inverse = NOLDA_TRY(answer(edit::invert(source, edits)));
  json::Value out = json::Value::object();
  out.set("edits", edits_value(inverse));
  return out;
}

[[maybe_unused]] const bool registered =
    register_operation("edits", "apply", "SOURCE|- EDITS", apply, 2, 2) &&
    register_operation("edits", "compose", "SOURCE|- FIRST SECOND", compose, 3, 3) &&
    register_operation("edits", "invert", "SOURCE|- EDITS", invert, 2, 2);

}  // namespace
}  // namespace nolda_inspect
