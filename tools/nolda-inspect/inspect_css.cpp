// nolda-inspect css FILE|-
//
// Prints what the stylesheet model makes of a CSS file, as one compact JSON object:
//
//   blocks       one object per block, in the model's order:
//                  selector, body    {span, text}
//                  nested            boolean
//                  declarations      [{span, name, value: {span, text},
//                                      important: {span, text} or null,
//                                      statement, extent: [start, end], terminated}]
//                where important is the stretch between the end of the value and the end
//                of the declaration (`!important` with whatever trivia precedes it), present
//                only when that stretch is not empty
//   diagnostics  [{message, line, span, severity}] in the reader's order
//   clean        boolean
//
// Spans are [start, end] byte offsets into the file. Texts taken from a file that is not
// valid UTF-8 replace each invalid byte with U+FFFD. The exit status is 0 whatever the file
// holds; the reader never fails.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/css/model.hpp"
#include "nolda/json/value.hpp"
#include "nolda/json/write.hpp"
#include "nolda/text/parse.hpp"
#include "nolda/text/span.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

using nolda::Span;
using nolda::css::model::Stylesheet;
namespace json = nolda::json;
namespace model = nolda::css::model;

json::Value span(Span s) { return json::Value::array({json::Value(s.start), json::Value(s.end)}); }

json::Value spanned(std::string_view source, Span s) {
  json::Value out = json::Value::object();
  out.set("span", span(s));
  out.set("text", valid_utf8(Stylesheet::text_at(source, s)));
  return out;
}

json::Value declaration_value(std::string_view source, const model::Declaration& d) {
  json::Value out = json::Value::object();
  out.set("span", spanned(source, d.span));
  out.set("name", spanned(source, d.name));
  out.set("value", spanned(source, d.value));
  out.set("important", d.span.end > d.value.end ? spanned(source, Span{d.value.end, d.span.end})
                                                : json::Value());
  out.set("statement", span(d.statement));
  out.set("extent", span(d.extent));
  out.set("terminated", d.terminated);
  return out;
}

json::Value block_value(std::string_view source, const model::Block& b) {
  json::Value out = json::Value::object();
  out.set("selector", spanned(source, b.selector));
  out.set("body", spanned(source, b.body));
  out.set("nested", b.nested);
  json::Value declarations = json::Value::array();
  for (const model::Declaration& d : b.declarations)
    declarations.push(declaration_value(source, d));
  out.set("declarations", std::move(declarations));
  return out;
}

int run_css(std::string_view input, const std::vector<std::string>& /*args*/) {
  const nolda::ParseOutcome<Stylesheet> outcome = Stylesheet::parse(input);
  if (!outcome.value) {
    std::fprintf(stderr, "nolda-inspect css: the reader gave no stylesheet\n");
    return 1;
  }
  const Stylesheet& sheet = *outcome.value;
  json::Value out = json::Value::object();
  json::Value blocks = json::Value::array();
  blocks.as_array()->reserve(sheet.blocks.size());
  for (const model::Block& b : sheet.blocks) blocks.push(block_value(sheet.source, b));
  out.set("blocks", std::move(blocks));
  json::Value diagnostics = json::Value::array();
  for (const nolda::Diagnostic& d : outcome.diagnostics) diagnostics.push(diagnostic_value(d));
  out.set("diagnostics", std::move(diagnostics));
  out.set("clean", sheet.clean);

  nolda::Outcome<std::string> written = json::to_compact(out);
  if (!written) {
    std::fprintf(stderr, "nolda-inspect css: %s\n", written.error().message.c_str());
    return 1;
  }
  written->push_back('\n');
  std::fwrite(written->data(), 1, written->size(), stdout);
  return 0;
}

[[maybe_unused]] const bool registered = register_subcommand("css", "FILE|-", run_css);

}  // namespace
}  // namespace nolda_inspect
