// nolda-inspect cascade PAGE|- [--sheet FILE]... [--width PX] NODE-ID [PROPERTY]
//
// Prints what the cascade says about one element of a page, as one compact JSON object:
//
//   node    the node id asked about
//   sheets  one object per stylesheet, in the order given (without --sheet: one per
//           `<style>` element of the page, labelled "style"):
//             file        the label: the file name as given, or "style"
//             clean       whether the stylesheet read cleanly
//             rules       how many rules the cascade holds
//             layers      the layer order
//             matched     {element, before, after: [{name, value, important}],
//                          unresolved: [text]}
//             provenance  {property: answer} for PROPERTY, or else for every property of
//                         `matched.element`; an answer is {kind: "inline", declared, span,
//                         important}, {kind: "rule", file, span, line, selector,
//                         specificity: [ids, classes, types], declared, important, layer,
//                         media}, {kind: "none"} or {kind: "unresolved", reason, detail}
//
// --width sets the viewport width that decides `@media` rules (absent: every `@media` rule
// is undecided). Spans are [start, end] byte offsets (into the page for inline answers,
// into the stylesheet for rule answers). Exit status 0, or 1 when the node id is not in the
// page, 2 for a usage error or a stylesheet that cannot be read.
#include "nolda/cascade/cascade.hpp"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/cascade/matched.hpp"
#include "nolda/cascade/provenance.hpp"
#include "nolda/css/model.hpp"
#include "nolda/json/value.hpp"
#include "nolda/json/write.hpp"
#include "nolda/tree/page.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

namespace json = nolda::json;
namespace cascade = nolda::cascade;
namespace provenance = nolda::cascade::provenance;
using nolda::Span;
using nolda::css::model::Stylesheet;

constexpr const char* kUsage = "PAGE|- [--sheet FILE]... [--width PX] NODE-ID [PROPERTY]";

json::Value span_value(Span s) {
  return json::Value::array({json::Value(s.start), json::Value(s.end)});
}

json::Value optional_text(const std::optional<std::string>& text) {
  return text ? json::Value(valid_utf8(*text)) : json::Value();
}

json::Value matched_list(const std::vector<cascade::matched::Matched>& list) {
  json::Value out = json::Value::array();
  for (const auto& m : list) {
    json::Value item = json::Value::object();
    item.set("name", valid_utf8(m.name));
    item.set("value", valid_utf8(m.value));
    item.set("important", m.important);
    out.push(std::move(item));
  }
  return out;
}

json::Value answer_value(const provenance::Provenance& answer) {
  json::Value out = json::Value::object();
  out.set("kind", std::string(provenance::word_of(answer)));
  if (const auto* i = std::get_if<provenance::Inline>(&answer)) {
    out.set("declared", valid_utf8(i->declared));
    out.set("span", span_value(i->span));
    out.set("important", i->important);
  } else if (const auto* r = std::get_if<provenance::Rule>(&answer)) {
    out.set("file", valid_utf8(r->file));
    out.set("span", span_value(r->span));
    out.set("line", r->line);
    out.set("selector", valid_utf8(r->selector));
    out.set("specificity", json::Value::array({json::Value(r->specificity.ids),
                                               json::Value(r->specificity.classes),
                                               json::Value(r->specificity.types)}));
    out.set("declared", valid_utf8(r->declared));
    out.set("important", r->important);
    out.set("layer", optional_text(r->layer));
    out.set("media", optional_text(r->media));
  } else if (const auto* u = std::get_if<provenance::Unresolved>(&answer)) {
    out.set("reason", std::string(provenance::to_wire(u->reason)));
    out.set("detail", valid_utf8(u->detail));
  }
  return out;
}

struct Sheet {
  std::string label;
  std::string text;
};

// The text of every `<style>` element of the page, in document order.
std::vector<Sheet> page_styles(const nolda::tree::page::Page& page) {
  std::vector<Sheet> out;
  for (const nolda::tree::NodeRef node : page.document.node_refs()) {
    if (!node.is_element() || node.name() != "style") continue;
    std::string text;
    for (const nolda::tree::NodeRef child : node.children())
      if (const auto t = child.text(page.source)) text += *t;
    out.push_back(Sheet{"style", std::move(text)});
  }
  return out;
}

int usage_error(const char* why) {
  std::fprintf(stderr, "nolda-inspect cascade: %s\nusage: nolda-inspect cascade %s\n", why, kUsage);
  return 2;
}

int run_cascade(std::string_view input, const std::vector<std::string>& args) {
  std::vector<std::string> files;
  std::optional<std::uint32_t> width;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--sheet" || args[i] == "--width") {
      if (i + 1 >= args.size()) return usage_error("an option lacks its value");
      const std::string& value = args[++i];
      if (args[i - 1] == "--sheet") {
        files.push_back(value);
        continue;
      }
      std::uint32_t px = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), px);
      if (ec != std::errc() || end != value.data() + value.size())
        return usage_error("--width takes a whole number of pixels");
      width = px;
      continue;
    }
    positional.push_back(args[i]);
  }
  if (positional.empty() || positional.size() > 2) return usage_error("give a node id");
  const std::string& node_id = positional[0];

  const nolda::tree::page::Page page = *nolda::tree::page::Page::parse(input).value;
  if (!page.document.node_by_id(node_id)) {
    std::fprintf(stderr, "nolda-inspect cascade: no element with node id %s\n", node_id.c_str());
    return 1;
  }
  std::vector<Sheet> sheets;
  for (const std::string& f : files) {
    Got<std::string> text = read_input(f);
    if (!text) {
      std::fprintf(stderr, "nolda-inspect cascade: %s\n", text.error().sentence.c_str());
      return 2;
    }
    sheets.push_back(Sheet{f, std::move(*text)});
  }
  if (files.empty()) sheets = page_styles(page);

  const nolda::tree::NodeIndex node = *page.document.node_by_id(node_id);
  json::Value out_sheets = json::Value::array();
  for (Sheet& sheet : sheets) {
    cascade::Cascade c =
        cascade::Cascade::make(*Stylesheet::parse(std::move(sheet.text)).value, sheet.label);
    c.set_viewport_width(width);
    const cascade::matched::MatchedDeclarations m =
        cascade::matched::matched_declarations(c, page.source, page.document, node);

    json::Value entry = json::Value::object();
    entry.set("file", valid_utf8(sheet.label));
    entry.set("clean", c.sheet().clean);
    entry.set("rules", c.rules().size());
    json::Value layers = json::Value::array();
    for (const std::string& l : c.layers()) layers.push(valid_utf8(l));
    entry.set("layers", std::move(layers));
    json::Value matched = json::Value::object();
    matched.set("element", matched_list(m.element));
    matched.set("before", matched_list(m.before));
    matched.set("after", matched_list(m.after));
    json::Value unresolved = json::Value::array();
    for (const std::string& u : m.unresolved) unresolved.push(valid_utf8(u));
    matched.set("unresolved", std::move(unresolved));
    entry.set("matched", std::move(matched));

    std::vector<std::string> properties;
    if (positional.size() == 2) {
      properties.push_back(positional[1]);
    } else {
      for (const auto& d : m.element) properties.push_back(d.name);
    }
    json::Value answers = json::Value::object();
    for (const auto& [name, answer] : provenance::provenance_of(c, page, node_id, properties))
      answers.set(valid_utf8(name), answer_value(answer));
    entry.set("provenance", std::move(answers));
    out_sheets.push(std::move(entry));
  }

  json::Value out = json::Value::object();
  out.set("node", valid_utf8(node_id));
  out.set("sheets", std::move(out_sheets));
  nolda::Outcome<std::string> written = json::to_compact(out);
  if (!written) {
    std::fprintf(stderr, "nolda-inspect cascade: %s\n", written.error().message.c_str());
    return 1;
  }
  written->push_back('\n');
  std::fwrite(written->data(), 1, written->size(), stdout);
  return 0;
}

[[maybe_unused]] const bool registered = register_subcommand("cascade", kUsage, run_cascade, 64);

}  // namespace
}  // namespace nolda_inspect
