// nolda-inspect select PAGE [--boards] SELECTOR...
//
// Parses each selector and matches it against every element of the page, printing one
// compact JSON array with an object per selector, in the order given:
//
//   {"selector": text, "error": message}                when the selector does not parse
//   {"selector": text, "specificity": [ids, classes, types],
//    "matches": [node index...], "starts": [offset...]}  otherwise
//
// `matches` lists the matched elements' node indices in document order and `starts` the
// byte offsets of their start tags in the page, so that another reader of the same page can
// line its elements up with ours. The page tree is matched as written unless `--boards`
// asks for the board view, where a matched wrapper is listed as its node's index negated
// minus one (and no start). The exit status is 0 whatever the page and selectors hold.
//
// nolda-inspect selector OPERATION SELECTOR: one selector without a page.
//
//   parse SELECTOR   {"selector": text, "specificity": [ids, classes, types],
//                    "pseudoElement": "none", "before", "after" or "other", "state": holds a
//                    state pseudo-class, "nesting": holds a written `&`, "keys": {"id": text
//                    or null, "classes": [text], "type": text or null}} (the rightmost
//                    compound's keys); a selector the parser refuses prints its sentence
//   strip SELECTOR   {"selector": text, "stripped": the text without the pseudo-classes and
//                    pseudo-elements matching cannot decide}
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/json/value.hpp"
#include "nolda/json/write.hpp"
#include "nolda/select/element.hpp"
#include "nolda/tree/page.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

namespace json = nolda::json;
namespace element = nolda::select::element;
using nolda::tree::NodeIndex;

json::Value result_for(const nolda::tree::page::Page& page, const std::string& text, bool boards) {
  json::Value out = json::Value::object();
  out.set("selector", text);
  auto parsed = element::parse_selector(text);
  if (!parsed) {
    out.set("error", parsed.error());
    return out;
  }
  const element::Selector& selector = **parsed;
  const element::Specificity s = element::specificity(selector);
  out.set("specificity",
          json::Value::array({json::Value(s.ids), json::Value(s.classes), json::Value(s.types)}));
  json::Value matched = json::Value::array();
  json::Value starts = json::Value::array();
  const nolda::tree::Document& document = page.document;
  for (NodeIndex i = 0; i < document.size(); ++i) {
    if (!document.nodes[i].is_element()) continue;
    if (boards && element::is_wrapped(document, i) &&
        element::matches(selector, element::ElementRef{&document, i, page.source, true, true})) {
      matched.push(json::Value(-static_cast<std::int64_t>(i) - 1));
    }
    if (element::matches(selector, element::ElementRef{&document, i, page.source, boards})) {
      matched.push(json::Value(i));
      starts.push(json::Value(document.nodes[i].start_tag.start));
    }
  }
  out.set("matches", std::move(matched));
  out.set("starts", std::move(starts));
  return out;
}

int run_select(std::string_view input, const std::vector<std::string>& args) {
  const nolda::ParseOutcome<nolda::tree::page::Page> outcome =
      nolda::tree::page::Page::parse(input);
  if (!outcome.value) {
    std::fprintf(stderr, "nolda-inspect select: the reader gave no page\n");
    return 1;
  }
  bool boards = false;
  json::Value results = json::Value::array();
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i == 0 && args[i] == "--boards") {
      boards = true;
      continue;
    }
    results.push(result_for(*outcome.value, args[i], boards));
  }
  nolda::Outcome<std::string> written = json::to_compact(results);
  if (!written) {
    std::fprintf(stderr, "nolda-inspect select: %s\n", written.error().message.c_str());
    return 1;
  }
  written->push_back('\n');
  std::fwrite(written->data(), 1, written->size(), stdout);
  return 0;
}

const char* to_wire(element::PseudoElement p) {
  switch (p) {
    case element::PseudoElement::None:
      return "none";
    case element::PseudoElement::Before:
      return "before";
    case element::PseudoElement::After:
      return "after";
    case element::PseudoElement::Other:
      return "other";
  }
  return "none";
}

Got<json::Value> parse(const std::vector<std::string>& args) {
  auto parsed = element::parse_selector(args[0]);
  if (!parsed) return nolda::fail(refusal(parsed.error()));
  const element::Selector& selector = **parsed;
  const element::Specificity s = element::specificity(selector);
  const element::RightmostKeys keys = element::rightmost_keys(selector);
  json::Value classes = json::Value::array();
  for (const std::string& c : keys.classes) classes.push(text_value(c));
  json::Value key_value = json::Value::object();
  key_value.set("id", optional_text_value(keys.id));
  key_value.set("classes", std::move(classes));
  key_value.set("type", optional_text_value(keys.type));
  json::Value out = json::Value::object();
  out.set("selector", text_value(args[0]));
  out.set("specificity",
          json::Value::array({json::Value(s.ids), json::Value(s.classes), json::Value(s.types)}));
  out.set("pseudoElement", to_wire(element::pseudo_element(selector)));
  out.set("state", element::has_state(selector));
  out.set("nesting", element::has_nesting(selector));
  out.set("keys", std::move(key_value));
  return out;
}

Got<json::Value> strip(const std::vector<std::string>& args) {
  json::Value out = json::Value::object();
  out.set("selector", text_value(args[0]));
  out.set("stripped", text_value(element::strip_pseudos(args[0])));
  return out;
}

[[maybe_unused]] const bool registered =
    register_subcommand("select", "PAGE [--boards] SELECTOR...", run_select, 1000000) &&
    register_operation("selector", "parse", "SELECTOR", parse, 1, 1) &&
    register_operation("selector", "strip", "SELECTOR", strip, 1, 1);

}  // namespace
}  // namespace nolda_inspect
