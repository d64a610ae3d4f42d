// nolda-inspect scope OPERATION SHEET|- ...: stylesheet scoping and scope verification.
//
//   sheet SHEET|- SELECTOR PREFIX   the sheet scoped to SELECTOR, keyframes and layers
//                                   renamed with PREFIX: {"css": the scoped sheet,
//                                   "variables": [[name, value]] of its lone `:root` rules,
//                                   "fontFaces": [[family, rule]], "leftOut": [{text, line}],
//                                   "keyframes": {name: new name}}
//   verify SHEET|- SELECTOR         {"scoped": whether no rule of the sheet can match outside
//                                   an element matched by SELECTOR}
//
// Scoping's refusals carry no sentences of their own (their callers word them); this tool
// words them "the stylesheet does not read as CSS", "an @import on line {n} cannot be
// scoped" and "the scoped stylesheet would style something outside the scope".
#include "nolda/css/scope/scope.hpp"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "nolda/css/scope/verify.hpp"
#include "nolda/json/value.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

namespace json = nolda::json;
namespace scope = nolda::css::scope;

std::string sentence(const scope::ScopeError& error) {
  if (const auto* import = std::get_if<scope::ScopeError::Import>(&error.kind))
    return fmt::format("an @import on line {} cannot be scoped", import->line);
  if (std::holds_alternative<scope::ScopeError::Unscoped>(error.kind))
    return "the scoped stylesheet would style something outside the scope";
  return "the stylesheet does not read as CSS";
}

json::Value pairs(const std::vector<std::pair<std::string, std::string>>& list) {
  json::Value out = json::Value::array();
  for (const auto& [a, b] : list) out.push(json::Value::array({text_value(a), text_value(b)}));
  return out;
}

Got<json::Value> sheet(const std::vector<std::string>& args) {
  const std::string input = NOLDA_TRY(read_input(args[0]));
  const auto scoped = scope::scope_sheet(input, scope::SheetScope{args[1], args[2]});
  if (!scoped) return nolda::fail(refusal(sentence(scoped.error())));
  json::Value left_out = json::Value::array();
  for (const scope::LeftOut& l : scoped->left_out) {
    json::Value item = json::Value::object();
    item.set("text", text_value(l.text));
    item.set("line", l.line);
    left_out.push(std::move(item));
  }
  json::Value keyframes = json::Value::object();
  for (const auto& [from, to] : scoped->keyframes) keyframes.set(valid_utf8(from), text_value(to));
  json::Value out = json::Value::object();
  out.set("css", text_value(scoped->css));
  out.set("variables", pairs(scoped->variables));
  out.set("fontFaces", pairs(scoped->font_faces));
  out.set("leftOut", std::move(left_out));
  out.set("keyframes", std::move(keyframes));
  return out;
}

Got<json::Value> verify(const std::vector<std::string>& args) {
  const std::string input = NOLDA_TRY(read_input(args[0]));
  json::Value out = json::Value::object();
  out.set("scoped", scope::verify::is_scoped(input, args[1]));
  return out;
}

[[maybe_unused]] const bool registered =
    register_operation("scope", "sheet", "SHEET|- SELECTOR PREFIX", sheet, 3, 3) &&
    register_operation("scope", "verify", "SHEET|- SELECTOR", verify, 2, 2);

}  // namespace
}  // namespace nolda_inspect
