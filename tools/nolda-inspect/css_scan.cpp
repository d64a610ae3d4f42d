// nolda-inspect css-scan OPERATION SHEET|- ...: the quick scans of stylesheet text, the
// at-rules of the stylesheet model and the rules of the cascade. Spans are [start, end]
// byte offsets into the sheet.
//
//   keyframes SHEET|-          {"keyframes": [{name as written, span}]}
//   selectors SHEET|-          {"types": [{name, span}] of the type selectors,
//                              "pseudoClasses": [{name, span}] of the simple pseudo-classes}
//   custom-properties SHEET|-  {"referenced": names used through var(), "reachable": names
//                              whose values can reach an image fetch, "consumedAsText":
//                              names an ordinary property shows as text}
//   resources SHEET|- [PROJECTION]
//                              {"references": [{value, span, consumedAsText, import:
//                              "NotImport", "Unconditional" or "Conditional"}], "any":
//                              the quick test's answer}; PROJECTION is a JSON argument
//                              {"reachable": [...], "consumed_as_text": [...]} of what is
//                              known of the custom properties beyond the sheet. A sheet whose
//                              references cannot be told reliably is refused with "the
//                              stylesheet's resource references cannot be determined
//                              reliably" (the scan has no sentence of its own).
//   at-rules SHEET|-           {"atRules": [{head: {span, text}, block, closed, terminated,
//                              prelude: the prelude as the readers take it, or null}],
//                              "layers": the layer order}
//   rules SHEET|- [WIDTH]      the cascade's rules, where each comes from and what it stands
//                              under: {"layers", "rules": [{selector, specificity (null when
//                              refused), error (the selector engine's sentence, or null),
//                              conditions: [{kind: "media", query} | {kind: "layer", name} |
//                              {kind: "unsupported", label}], verdict at WIDTH pixels
//                              (absent: every @media undecided): {kind: "applies", layer,
//                              media} | {kind: "not-applies"} | {kind: "unknown", label},
//                              declarations: [{name, value, span, line, important, index}]}]}
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "nolda/cascade/cascade.hpp"
#include "nolda/cascade/conditions.hpp"
#include "nolda/cascade/rules.hpp"
#include "nolda/css/model.hpp"
#include "nolda/css/scan/custom_properties.hpp"
#include "nolda/css/scan/keyframes.hpp"
#include "nolda/css/scan/resources.hpp"
#include "nolda/css/scan/selectors.hpp"
#include "nolda/json/value.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

namespace json = nolda::json;
namespace scan = nolda::css::scan;
namespace model = nolda::css::model;
namespace cascade = nolda::cascade;

json::Value named_spans(const std::vector<scan::TypeSelector>& list) {
  json::Value out = json::Value::array();
  for (const scan::TypeSelector& t : list) {
    json::Value one = json::Value::object();
    one.set("name", text_value(t.name));
    one.set("span", span_value(t.span));
    out.push(std::move(one));
  }
  return out;
}

Got<json::Value> keyframes(const std::vector<std::string>& args) {
  const std::string input = NOLDA_TRY(read_input(args[0]));
  json::Value list = json::Value::array();
  for (const scan::KeyframesRule& k : scan::keyframes_rules(input)) {
    json::Value one = json::Value::object();
    one.set("name", text_value(k.name));
    one.set("span", span_value(k.span));
    list.push(std::move(one));
  }
  json::Value out = json::Value::object();
  out.set("keyframes", std::move(list));
  return out;
}

Got<json::Value> selectors(const std::vector<std::string>& args) {
  const std::string input = NOLDA_TRY(read_input(args[0]));
  json::Value out = json::Value::object();
  out.set("types", named_spans(scan::type_selectors(input)));
  out.set("pseudoClasses", named_spans(scan::pseudo_class_selectors(input)));
  return out;
}

Got<json::Value> custom_properties(const std::vector<std::string>& args) {
  const std::string input = NOLDA_TRY(read_input(args[0]));
  const scan::ProjectionCustomProperties reachable = scan::reachable_custom_properties(input);
  json::Value out = json::Value::object();
  out.set("referenced", names_value(scan::referenced_custom_properties(input)));
  out.set("reachable", names_value(reachable.reachable));
  out.set("consumedAsText", names_value(reachable.consumed_as_text));
  return out;
}

Got<json::Value> resources(const std::vector<std::string>& args) {
  const std::string input = NOLDA_TRY(read_input(args[0]));
  scan::ProjectionCustomProperties projection;
  if (args.size() > 1) {
    const std::string text = NOLDA_TRY(json_argument(args[1]));
    auto read = scan::read_projection_custom_properties(text);
    if (!read) return nolda::fail(usage("PROJECTION: " + read.error().to_string()));
    projection = std::move(*read);
  }
  const auto references = scan::resource_references_with_reachable(input, projection);
  if (!references) {
    return nolda::fail(
        refusal("the stylesheet's resource references cannot be determined reliably"));
  }
  json::Value list = json::Value::array();
  for (const scan::ResourceReference& r : *references) {
    json::Value one = json::Value::object();
    one.set("value", text_value(r.value));
    one.set("span", span_value(r.span));
    one.set("consumedAsText", r.consumed_as_text);
    one.set("import", scan::to_wire(r.import));
    list.push(std::move(one));
  }
  json::Value out = json::Value::object();
  out.set("references", std::move(list));
  out.set("any", scan::contains_resource_reference(input));
  return out;
}

Got<json::Value> at_rules(const std::vector<std::string>& args) {
  std::string input = NOLDA_TRY(read_input(args[0]));
  const model::Stylesheet sheet = std::move(*model::Stylesheet::parse(std::move(input)).value);
  json::Value list = json::Value::array();
  for (const model::AtRule& a : sheet.at_rules) {
    json::Value one = json::Value::object();
    one.set("head", spanned_value(sheet.source, a.head));
    one.set("block", span_value(a.block));
    one.set("closed", a.closed);
    one.set("terminated", a.terminated);
    one.set("prelude", optional_text_value(model::head_text(sheet, a)));
    list.push(std::move(one));
  }
  json::Value out = json::Value::object();
  out.set("atRules", std::move(list));
  out.set("layers", names_value(model::layer_order(sheet)));
  return out;
}

json::Value condition_value(const cascade::rules::Condition& condition) {
  json::Value out = json::Value::object();
  if (const auto* media = std::get_if<cascade::rules::Media>(&condition)) {
    out.set("kind", "media");
    out.set("query", text_value(media->query));
  } else if (const auto* layer = std::get_if<cascade::rules::Layer>(&condition)) {
    out.set("kind", "layer");
    out.set("name", optional_text_value(layer->name));
  } else {
    out.set("kind", "unsupported");
    out.set("label", text_value(std::get<cascade::rules::Unsupported>(condition).label));
  }
  return out;
}

json::Value verdict_value(const cascade::conditions::Conditions& verdict) {
  json::Value out = json::Value::object();
  if (const auto* applies = std::get_if<cascade::conditions::Applies>(&verdict)) {
    out.set("kind", "applies");
    out.set("layer", optional_text_value(applies->layer));
    out.set("media", optional_text_value(applies->media));
  } else if (const auto* unknown = std::get_if<cascade::conditions::Unknown>(&verdict)) {
    out.set("kind", "unknown");
    out.set("label", text_value(unknown->label));
  } else {
    out.set("kind", "not-applies");
  }
  return out;
}

json::Value rule_value(const cascade::Cascade& c, const cascade::Rule& rule,
                       std::optional<std::uint32_t> width) {
  json::Value out = json::Value::object();
  out.set("selector", text_value(cascade::selector_text(rule)));
  if (const auto* parsed = std::get_if<cascade::Parsed>(&rule.selector)) {
    const auto& s = parsed->specificity;
    out.set("specificity",
            json::Value::array({json::Value(s.ids), json::Value(s.classes), json::Value(s.types)}));
    out.set("error", json::Value());
  } else {
    out.set("specificity", json::Value());
    out.set("error", text_value(std::get<cascade::Unparsed>(rule.selector).error));
  }
  json::Value conditions = json::Value::array();
  for (const cascade::rules::Condition& condition : rule.conditions)
    conditions.push(condition_value(condition));
  out.set("conditions", std::move(conditions));
  out.set("verdict", verdict_value(cascade::conditions::resolve_conditions(rule.conditions, width,
                                                                           c.layers())));
  json::Value declarations = json::Value::array();
  for (const cascade::RuleDeclaration& d : rule.declarations) {
    json::Value one = json::Value::object();
    one.set("name", text_value(d.name));
    one.set("value", text_value(d.value));
    one.set("span", span_value(nolda::Span{d.start, d.end}));
    one.set("line", d.line);
    one.set("important", d.important);
    one.set("index", d.index);
    declarations.push(std::move(one));
  }
  out.set("declarations", std::move(declarations));
  return out;
}

Got<json::Value> rules(const std::vector<std::string>& args) {
  std::string input = NOLDA_TRY(read_input(args[0]));
  std::optional<std::uint32_t> width;
  if (args.size() > 1) {
    const std::uint64_t px = NOLDA_TRY(whole_number(args[1], "WIDTH"));
    if (px > UINT32_MAX) return nolda::fail(usage("WIDTH is at most 4294967295"));
    width = static_cast<std::uint32_t>(px);
  }
  const cascade::Cascade c =
      cascade::Cascade::make(std::move(*model::Stylesheet::parse(std::move(input)).value), args[0]);
  json::Value list = json::Value::array();
  for (const cascade::Rule& rule : c.rules()) list.push(rule_value(c, rule, width));
  json::Value out = json::Value::object();
  out.set("layers", names_value(c.layers()));
  out.set("rules", std::move(list));
  return out;
}

[[maybe_unused]] const bool registered =
    register_operation("css-scan", "keyframes", "SHEET|-", keyframes, 1, 1) &&
    register_operation("css-scan", "selectors", "SHEET|-", selectors, 1, 1) &&
    register_operation("css-scan", "custom-properties", "SHEET|-", custom_properties, 1, 1) &&
    register_operation("css-scan", "resources", "SHEET|- [PROJECTION]", resources, 1, 2) &&
    register_operation("css-scan", "at-rules", "SHEET|-", at_rules, 1, 1) &&
    register_operation("css-scan", "rules", "SHEET|- [WIDTH]", rules, 1, 2);

}  // namespace
}  // namespace nolda_inspect
