// nolda-inspect decl scan LIST|- [BASE]
//
// What the declaration scanner of `style` attributes and rule bodies makes of a declaration
// list (such as `color: red; margin: 0 !important`): {"declarations": [{"whole", "name",
// "value"}]}, each a {span, text}: the whole declaration with `!important` and without its
// `;`, the trimmed name, and the trimmed value without `!important`. BASE (default 0) is
// the offset of the list in its file; spans include it.
#include <string>
#include <vector>

#include "nolda/css/decl_scanner.hpp"
#include "nolda/json/value.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

namespace json = nolda::json;
namespace decl_scanner = nolda::css::decl_scanner;

Got<json::Value> scan(const std::vector<std::string>& args) {
  const std::string input = NOLDA_TRY(read_input(args[0]));
  const std::uint64_t base = args.size() > 1 ? NOLDA_TRY(whole_number(args[1], "BASE")) : 0;
  if (base > nolda::text::span::kMaxOffset)
    return nolda::fail(usage(fmt::format("BASE is at most {}", nolda::text::span::kMaxOffset)));
  json::Value declarations = json::Value::array();
  for (const decl_scanner::Declaration& d :
       decl_scanner::scan_declarations(input, static_cast<nolda::ByteOffset>(base))) {
    json::Value one = json::Value::object();
    one.set("whole", spanned_value(input, d.span, base));
    one.set("name", spanned_value(input, d.name, base));
    one.set("value", spanned_value(input, d.value, base));
    declarations.push(std::move(one));
  }
  json::Value out = json::Value::object();
  out.set("declarations", std::move(declarations));
  return out;
}

[[maybe_unused]] const bool registered =
    register_operation("decl", "scan", "LIST|- [BASE]", scan, 1, 2);

}  // namespace
}  // namespace nolda_inspect
