// nolda-inspect theme FILE|-
//
// Prints what the theme readers make of a stylesheet, as one compact JSON object:
//
//   clean      boolean: the stylesheet read without an error (an unclean sheet lists no
//              theme variables)
//   variables  one object per custom-property declaration, blocks in order:
//                name               as written, escapes kept
//                value              as written, trimmed, without `!important`
//                resolved           the plain value it stands for, or null when read-only
//                reason             why it is read-only, or null when editable
//                scope              the design system of its block, or null
//                block, declaration its block's index and its index within the block
//   tokens     one object per design token of the `:root` blocks, in first-seen order:
//                name, value
//                closure            the names of every token it needs, itself last, each
//                                   after the tokens it uses; null when they form a loop
//                cycle              the names of that loop, in the order met; null when none
//   scopes     the root scope first, then each design system with a top-level block, by
//              name:
//                system             the design-system name, or null for the root scope
//                values             decoded name -> trimmed value, the scope's own
//                root_values        the root scope's values, or null for the root scope
//                resolved           decoded name -> the value at the end of its alias
//                                   chain, or null when the chain breaks or loops
//
// Texts that are not valid UTF-8 have each invalid byte replaced by U+FFFD. The exit status
// is 0 whatever the file holds; the readers never fail.
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/css/design_tokens.hpp"
#include "nolda/css/model.hpp"
#include "nolda/css/scope_values.hpp"
#include "nolda/css/variables.hpp"
#include "nolda/json/value.hpp"
#include "nolda/json/write.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

namespace json = nolda::json;
namespace model = nolda::css::model;
namespace scope_values = nolda::css::scope_values;
namespace tokens = nolda::css::design_tokens;
namespace variables = nolda::css::variables;

json::Value text(std::string_view s) { return json::Value(valid_utf8(s)); }

json::Value optional_text(const std::optional<std::string>& s) {
  return s ? text(*s) : json::Value();
}

json::Value names(const std::vector<std::string>& list) {
  json::Value out = json::Value::array();
  for (const std::string& n : list) out.push(text(n));
  return out;
}

json::Value variable_value(const variables::ThemeVariable& v) {
  json::Value out = json::Value::object();
  out.set("name", text(v.name));
  out.set("value", text(v.value));
  out.set("resolved", optional_text(v.resolved_value));
  out.set("reason", optional_text(v.reason));
  out.set("scope", optional_text(v.scope));
  out.set("block", json::Value(static_cast<std::uint64_t>(v.block_index)));
  out.set("declaration", json::Value(static_cast<std::uint64_t>(v.declaration_index)));
  return out;
}

json::Value token_values(const model::Stylesheet& sheet) {
  const std::vector<tokens::TokenDefinition> definitions = tokens::root_token_definitions(sheet);
  json::Value out = json::Value::array();
  for (const tokens::TokenDefinition& d : definitions) {
    json::Value t = json::Value::object();
    t.set("name", text(d.name));
    t.set("value", text(d.value));
    const auto closure = tokens::token_closure(definitions, {d.name});
    if (closure) {
      std::vector<std::string> list;
      for (const tokens::TokenDefinition& c : *closure) list.push_back(c.name);
      t.set("closure", names(list));
      t.set("cycle", json::Value());
    } else {
      t.set("closure", json::Value());
      t.set("cycle", names(closure.error().names));
    }
    out.push(std::move(t));
  }
  return out;
}

json::Value value_map(const scope_values::ValueMap& values) {
  json::Value out = json::Value::object();
  for (const auto& [name, value] : values) out.set(valid_utf8(name), text(value));
  return out;
}

json::Value scope_value(const model::Stylesheet& sheet, std::optional<std::string_view> system) {
  const scope_values::Values values = scope_values::Values::of(sheet, system);
  json::Value out = json::Value::object();
  out.set("system", system ? text(*system) : json::Value());
  out.set("values", value_map(values.own_values));
  out.set("root_values", values.root_values ? value_map(*values.root_values) : json::Value());
  json::Value resolved = json::Value::object();
  for (const auto& [name, value] : values.own_values) {
    resolved.set(valid_utf8(name), optional_text(values.resolved(name)));
  }
  out.set("resolved", std::move(resolved));
  return out;
}

int run_theme(std::string_view input, const std::vector<std::string>& /*args*/) {
  const nolda::ParseOutcome<model::Stylesheet> outcome = model::Stylesheet::parse(input);
  if (!outcome.value) {
    std::fprintf(stderr, "nolda-inspect theme: the reader gave no stylesheet\n");
    return 1;
  }
  const model::Stylesheet& sheet = *outcome.value;
  json::Value out = json::Value::object();
  out.set("clean", sheet.clean);

  json::Value vars = json::Value::array();
  for (const variables::ThemeVariable& v : variables::theme_variables(sheet)) {
    vars.push(variable_value(v));
  }
  out.set("variables", std::move(vars));
  out.set("tokens", token_values(sheet));

  std::set<std::string> systems;
  for (const model::Block& b : sheet.blocks) {
    const auto marks = scope_values::marks_of_block(sheet.source, b);
    if (marks && !marks->empty()) systems.insert(marks->front());
  }
  json::Value scopes = json::Value::array();
  scopes.push(scope_value(sheet, std::nullopt));
  for (const std::string& s : systems) scopes.push(scope_value(sheet, s));
  out.set("scopes", std::move(scopes));

  nolda::Outcome<std::string> written = json::to_compact(out);
  if (!written) {
    std::fprintf(stderr, "nolda-inspect theme: %s\n", written.error().message.c_str());
    return 1;
  }
  written->push_back('\n');
  std::fwrite(written->data(), 1, written->size(), stdout);
  return 0;
}

[[maybe_unused]] const bool registered = register_subcommand("theme", "FILE|-", run_theme);

}  // namespace
}  // namespace nolda_inspect
