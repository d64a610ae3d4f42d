// nolda-inspect css-edit OPERATION SHEET|- ...: the stylesheet edit engine on a theme.
//
// Theme variables, addressed as the host addresses them: BLOCK and DECLARATION are the
// indices `nolda-inspect theme` lists with each variable, NAME the name expected there.
//   create SHEET|- NAME VALUE                        a new variable in the first `:root`
//   set SHEET|- BLOCK DECLARATION NAME VALUE         a new value
//   rename SHEET|- BLOCK DECLARATION NAME NEW-NAME   a new name, the old one kept as an alias
//   delete SHEET|- BLOCK DECLARATION NAME
// The values of one design system, the custom properties of its
// `[data-design-system="SYSTEM"]` blocks:
//   value-add SHEET|- SYSTEM NAME VALUE [LINE-HEIGHT]
//   value-set SHEET|- SYSTEM NAME VALUE
//   value-rename SHEET|- SYSTEM FROM TO
//   value-delete SHEET|- SYSTEM NAME
//
// Each prints {"edits": [{span, replacement}] against the sheet, "text": the new sheet},
// or the engine's refusal sentence. New lines are indented with two spaces, the formatting
// preferences' default.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nolda/css/model.hpp"
#include "nolda/css/mutate/engine.hpp"
#include "nolda/css/mutate/mutation.hpp"
#include "nolda/css/mutate/scoped.hpp"
#include "nolda/json/value.hpp"
#include "nolda/text/indent.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

namespace json = nolda::json;
namespace model = nolda::css::model;
namespace mutation = nolda::css::mutate::mutation;
namespace scoped = nolda::css::mutate::scoped;
namespace engine = nolda::css::mutate::engine;

json::Value planned_value(const engine::Planned& planned) {
  json::Value out = json::Value::object();
  out.set("edits", edits_value(planned.edits));
  out.set("text", text_value(planned.text));
  return out;
}

Got<model::Stylesheet> sheet_argument(const std::string& arg) {
  std::string input = NOLDA_TRY(read_input(arg));
  return std::move(*model::Stylesheet::parse(std::move(input)).value);
}

Got<mutation::DeclarationAddress> address_argument(const std::vector<std::string>& args) {
  const std::uint64_t block = NOLDA_TRY(whole_number(args[1], "BLOCK"));
  const std::uint64_t declaration = NOLDA_TRY(whole_number(args[2], "DECLARATION"));
  return mutation::DeclarationAddress{block, declaration, args[3]};
}

Got<json::Value> variable(const model::Stylesheet& sheet, const mutation::VariableMutation& m) {
  const auto planned = engine::Engine().apply(nolda::text::indent::Indent{}, sheet, m);
  if (!planned) return nolda::fail(refusal(planned.error().to_string()));
  return planned_value(*planned);
}

Got<json::Value> create(const std::vector<std::string>& args) {
  const model::Stylesheet sheet = NOLDA_TRY(sheet_argument(args[0]));
  return variable(sheet, mutation::Create{args[1], args[2]});
}

Got<json::Value> set(const std::vector<std::string>& args) {
  const model::Stylesheet sheet = NOLDA_TRY(sheet_argument(args[0]));
  return variable(sheet, mutation::Set{NOLDA_TRY(address_argument(args)), args[4]});
}

Got<json::Value> rename(const std::vector<std::string>& args) {
  const model::Stylesheet sheet = NOLDA_TRY(sheet_argument(args[0]));
  return variable(sheet, mutation::Rename{NOLDA_TRY(address_argument(args)), args[4]});
}

Got<json::Value> remove(const std::vector<std::string>& args) {
  const model::Stylesheet sheet = NOLDA_TRY(sheet_argument(args[0]));
  return variable(sheet, mutation::Delete{NOLDA_TRY(address_argument(args))});
}

Got<json::Value> value_change(const std::vector<std::string>& args,
                              const scoped::ValueChange& change) {
  const model::Stylesheet sheet = NOLDA_TRY(sheet_argument(args[0]));
  const auto planned = scoped::plan(nolda::text::indent::Indent{}, sheet, args[1], change);
  if (!planned) return nolda::fail(refusal(planned.error().to_string()));
  return planned_value(*planned);
}

Got<json::Value> value_add(const std::vector<std::string>& args) {
  std::optional<std::string> line_height;
  if (args.size() > 4) line_height = args[4];
  return value_change(args, scoped::Add{args[2], args[3], line_height});
}

Got<json::Value> value_set(const std::vector<std::string>& args) {
  return value_change(args, scoped::Set{args[2], args[3]});
}

Got<json::Value> value_rename(const std::vector<std::string>& args) {
  return value_change(args, scoped::Rename{args[2], args[3]});
}

Got<json::Value> value_delete(const std::vector<std::string>& args) {
  return value_change(args, scoped::Delete{args[2]});
}

[[maybe_unused]] const bool registered =
    register_operation("css-edit", "create", "SHEET|- NAME VALUE", create, 3, 3) &&
    register_operation("css-edit", "set", "SHEET|- BLOCK DECLARATION NAME VALUE", set, 5, 5) &&
    register_operation("css-edit", "rename", "SHEET|- BLOCK DECLARATION NAME NEW-NAME", rename, 5,
                       5) &&
    register_operation("css-edit", "delete", "SHEET|- BLOCK DECLARATION NAME", remove, 4, 4) &&
    register_operation("css-edit", "value-add", "SHEET|- SYSTEM NAME VALUE [LINE-HEIGHT]",
                       value_add, 4, 5) &&
    register_operation("css-edit", "value-set", "SHEET|- SYSTEM NAME VALUE", value_set, 4, 4) &&
    register_operation("css-edit", "value-rename", "SHEET|- SYSTEM FROM TO", value_rename, 4, 4) &&
    register_operation("css-edit", "value-delete", "SHEET|- SYSTEM NAME", value_delete, 3, 3);

}  // namespace
}  // namespace nolda_inspect
