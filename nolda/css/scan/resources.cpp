#include "nolda/css/scan/resources.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/scan/custom_properties.hpp"
#include "nolda/css/syntax/identifier.hpp"
#include "nolda/css/syntax/parse.hpp"
#include "nolda/json/record.hpp"

namespace nolda::css::scan {

namespace syn = nolda::css::syntax;

namespace {

// The wire shape: arrays of strings, sets once read.
struct ProjectionWire {
  std::vector<std::string> reachable;
  std::vector<std::string> consumed_as_text;
};
inline auto json_record(json::Of<ProjectionWire>) {
  return json::record<ProjectionWire>(
      "ProjectionCustomProperties", json::field("reachable", &ProjectionWire::reachable),
      json::field("consumed_as_text", &ProjectionWire::consumed_as_text));
}

ProjectionCustomProperties from_wire(ProjectionWire&& wire) {
  ProjectionCustomProperties out;
  for (auto& s : wire.reachable) out.reachable.insert(std::move(s));
  for (auto& s : wire.consumed_as_text) out.consumed_as_text.insert(std::move(s));
  return out;
}

// The decoded, lower-cased name of a Function node's function token (without `(`).
std::optional<std::string> raw_function_name(const syn::Tree& tree, syn::NodeId id) {
  const syn::Node& n = tree.node(id);
  if (n.kind != syn::NodeKind::Function) return std::nullopt;
  const syn::Token* t = tree.token_of(id);
  if (t == nullptr || t->kind != syn::TokenKind::Function || t->end <= t->start)
    return std::nullopt;
  // The token's text is the name and its `(`.
  const std::string_view name = tree.source.substr(t->start, t->end - t->start - 1);
  if (name.empty()) return std::nullopt;
  return ascii::lower(syntax::identifier::decode(name));
}

bool is_char_boundary(std::string_view s, std::size_t at) {
  return at == 0 || at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80;
}

bool is_token_leaf(const syn::Tree& tree, syn::NodeId id, syn::TokenKind kind) {
  if (tree.node(id).kind != syn::NodeKind::ComponentToken) return false;
  const syn::Token* t = tree.token_of(id);
  return t != nullptr && t->kind == kind;
}

bool is_string_node(const syn::Tree& tree, syn::NodeId id) {
  return is_token_leaf(tree, id, syn::TokenKind::String);
}

// An at-rule whose (decoded, ASCII-lower-cased) keyword is `name`.
bool is_at_rule(const syn::Tree& tree, syn::NodeId id, std::string_view name) {
  const syn::Node& n = tree.node(id);
  if (n.kind != syn::NodeKind::AtRule || n.first_child == syn::kNoNode) return false;
  const syn::Token* t = tree.token_of(n.first_child);
  return t != nullptr && t->kind == syn::TokenKind::AtKeyword &&
         ascii::lower(syn::token_name(tree.source, *t)) == name;
}

bool in_namespace_rule(const syn::Tree& tree, syn::NodeId id) {
  for (syn::NodeId a = id; a != syn::kNoNode; a = tree.node(a).parent)
    if (is_at_rule(tree, a, "namespace")) return true;
  return false;
}

bool is_custom_name(std::string_view name) { return name.size() >= 2 && name.starts_with("--"); }

// True when a function token opens `url(` or an image function.
bool is_loading_function_token(std::string_view source, const syn::Token& t) {
  if (t.kind != syn::TokenKind::Function) return false;
  const std::string name = ascii::lower(syn::token_name(source, t));
  return name == "url" || is_image_function_name(name);
}

// What a stretch the parser kept as bare tokens (nested too deeply to read) may hold: a
// url, an image function or a string. Such a stretch cannot be scanned reliably.
bool bogus_block_may_load(const syn::Tree& tree, syn::NodeId id) {
  const syn::Node& n = tree.node(id);
  for (std::uint32_t i = n.first_token; i < n.end_token; ++i) {
    const syn::Token& t = tree.tokens[i];
    if (t.kind == syn::TokenKind::Url || t.kind == syn::TokenKind::BadUrl ||
        t.kind == syn::TokenKind::String || t.kind == syn::TokenKind::BadString ||
        is_loading_function_token(tree.source, t))
      return true;
  }
  return false;
}

// A rule the parser could not read (what a `style` attribute's declarations become when
// read as a sheet) that holds a string after a `--name:`: the string may be a custom
// property's value.
bool bogus_rule_holds_custom_string(const syn::Tree& tree, syn::NodeId id) {
  const syn::Node& n = tree.node(id);
  bool after_custom = false;
  for (std::uint32_t i = n.first_token; i < n.end_token; ++i) {
    const syn::Token& t = tree.tokens[i];
    if (after_custom && (t.kind == syn::TokenKind::String || t.kind == syn::TokenKind::BadString))
      return true;
    if (t.kind == syn::TokenKind::Ident && i + 1 < n.end_token &&
        tree.tokens[i + 1].kind == syn::TokenKind::Colon &&
        is_custom_name(syn::token_name(tree.source, t)))
      after_custom = true;
  }
  return false;
}

// The references found so far, by start, for the "lies inside" test. Found references
// never nest, so the one starting last at or before a span is the only one that can hold
// it.
struct FoundSpans {
  std::map<ByteOffset, ByteOffset> by_start;

  bool holds(Span s) const {
    auto it = by_start.upper_bound(s.start);
    if (it == by_start.begin()) return false;
    --it;
    return it->first <= s.start && s.end <= it->second;
  }
  void add(Span s) { by_start.emplace(s.start, s.end); }
};

// Cuts every `/*...*/` out of the text; an unterminated comment cuts off the rest.
std::string without_comments(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t open = s.find("/*", i);
    if (open == std::string_view::npos) {
      out.append(s.substr(i));
      break;
    }
    out.append(s.substr(i, open - i));
    const std::size_t close = s.find("*/", open + 2);
    if (close == std::string_view::npos) break;
    i = close + 2;
  }
  return out;
}

ImportKind import_kind_of_tail(std::string_view tail) {
  const std::string cleaned = without_comments(tail);
  std::string_view rest = utf8::trim_unicode_whitespace(cleaned);
  while (!rest.empty() && rest.back() == ';') rest.remove_suffix(1);
  rest = utf8::trim_unicode_whitespace(rest);
  return rest.empty() ? ImportKind::Unconditional : ImportKind::Conditional;
}

}  // namespace

Result<ProjectionCustomProperties, json::ReadError> read_projection_custom_properties(
    std::string_view json_text) {
  auto wire = json::from_text<ProjectionWire>(json_text);
  if (!wire) return fail(std::move(wire.error()));
  return from_wire(std::move(*wire));
}

Result<ProjectionCustomProperties, json::ReadError> projection_custom_properties_from_value(
    const json::Value& value) {
  auto wire = json::from_value<ProjectionWire>(value);
  if (!wire) return fail(std::move(wire.error()));
  return from_wire(std::move(*wire));
}

json::Value to_value(const ProjectionCustomProperties& record) {
  ProjectionWire wire{{record.reachable.begin(), record.reachable.end()},
                      {record.consumed_as_text.begin(), record.consumed_as_text.end()}};
  return json::to_value(wire);
}

std::optional<std::string> function_name(const syn::Tree& tree, syn::NodeId id) {
  auto name = raw_function_name(tree, id);
  if (!name || *name == "url") return std::nullopt;
  return name;
}

bool is_image_function_name(std::string_view lower_name) {
  for (std::string_view f :
       {"image", "image-set", "cross-fade", "-webkit-image-set", "-webkit-cross-fade"})
    if (lower_name == f) return true;
  return false;
}

bool is_image_function(const syn::Tree& tree, syn::NodeId id) {
  const auto name = function_name(tree, id);
  return name && is_image_function_name(*name);
}

bool is_url_node(const syn::Tree& tree, syn::NodeId id) {
  const syn::Node& n = tree.node(id);
  if (n.kind == syn::NodeKind::ComponentToken) {
    const syn::Token* t = tree.token_of(id);
    return t != nullptr && (t->kind == syn::TokenKind::Url || t->kind == syn::TokenKind::BadUrl);
  }
  const auto name = raw_function_name(tree, id);
  return name && *name == "url";
}

const char* to_wire(ImportKind kind) {
  switch (kind) {
    case ImportKind::NotImport:
      return "NotImport";
    case ImportKind::Unconditional:
      return "Unconditional";
    case ImportKind::Conditional:
      return "Conditional";
  }
  return "NotImport";
}

std::optional<std::string> resource_node_value(const syn::Tree& tree, syn::NodeId id) {
  std::string_view text = tree.text_of(id);
  if (is_url_node(tree, id)) {
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos || close < open) return std::nullopt;
    text = text.substr(open + 1, close - open - 1);
  }
  text = utf8::trim_unicode_whitespace(text);
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') &&
      text.back() == text.front())
    text = text.substr(1, text.size() - 2);
  return syntax::identifier::decode(text);
}

namespace {

// The `@import` rules: each address, with the whole rule as its span.
Result<void, ResourceSyntaxError> add_imports(std::string_view text, const syn::Tree& tree,
                                              std::vector<ResourceReference>& found,
                                              FoundSpans& spans) {
  for (syn::NodeId id = 0; id < tree.nodes.size(); ++id) {
    if (!is_at_rule(tree, id, "import")) continue;
    const syn::Node& rule = tree.node(id);
    syn::NodeId address = syn::kNoNode;
    for (syn::NodeId n = id + 1; n < tree.nodes.size() && tree.node(n).depth > rule.depth; ++n)
      if (is_string_node(tree, n) || is_url_node(tree, n)) {
        address = n;
        break;
      }
    if (address == syn::kNoNode) return fail(ResourceSyntaxError{});
    auto value = resource_node_value(tree, address);
    if (!value) return fail(ResourceSyntaxError{});
    const ByteOffset tail_start = tree.range(address).end;
    const ByteOffset tail_end = tree.range(id).end;
    if (tail_end < tail_start || !is_char_boundary(text, tail_start) ||
        !is_char_boundary(text, tail_end))
      return fail(ResourceSyntaxError{});
    const ImportKind kind = import_kind_of_tail(text.substr(tail_start, tail_end - tail_start));
    // Our parser has no wrapper around the at-rule: the rule itself carries the `@`.
    found.push_back({std::move(*value), tree.range(id), false, kind});
    spans.add(tree.range(id));
  }
  return {};
}

// The `url()` references outside the imports and `@namespace` rules.
Result<void, ResourceSyntaxError> add_urls(const syn::Tree& tree,
                                           std::vector<ResourceReference>& found,
                                           FoundSpans& spans) {
  for (syn::NodeId id = 0; id < tree.nodes.size(); ++id) {
    if (!is_url_node(tree, id)) continue;
    const Span span = tree.range(id);
    if (spans.holds(span) || in_namespace_rule(tree, id)) continue;
    auto value = resource_node_value(tree, id);
    if (!value) return fail(ResourceSyntaxError{});
    if (utf8::trim_unicode_whitespace(*value).starts_with('#')) continue;
    found.push_back({std::move(*value), span, false, ImportKind::NotImport});
    spans.add(span);
  }
  return {};
}

// The strings that name a resource: inside an image function, or the value of a custom
// property in `reachable` (shown as text when in `consumed`).
Result<void, ResourceSyntaxError> add_strings(const syn::Tree& tree,
                                              const std::set<std::string>& reachable,
                                              const std::set<std::string>& consumed,
                                              std::vector<ResourceReference>& found,
                                              const FoundSpans& spans) {
  for (syn::NodeId id = 0; id < tree.nodes.size(); ++id) {
    if (!is_string_node(tree, id)) continue;
    const Span span = tree.range(id);
    if (spans.holds(span)) continue;
    bool reference = false;
    bool as_text = false;
    for (syn::NodeId a = tree.node(id).parent; a != syn::kNoNode; a = tree.node(a).parent) {
      if (is_url_node(tree, a)) break;
      const auto name = function_name(tree, a);
      if (name && *name == "type") break;
      if (name && is_image_function_name(*name)) {
        reference = true;
        break;
      }
      if (tree.node(a).kind == syn::NodeKind::Property) {
        const auto declared = declared_custom_property_name(tree, a);
        if (declared && reachable.contains(*declared)) {
          reference = true;
          as_text = consumed.contains(*declared);
        }
        break;
      }
    }
    if (!reference) continue;
    auto value = resource_node_value(tree, id);
    if (!value) return fail(ResourceSyntaxError{});
    found.push_back({std::move(*value), span, as_text, ImportKind::NotImport});
  }
  return {};
}

}  // namespace

Result<std::vector<ResourceReference>, ResourceSyntaxError> resource_references_with_reachable(
    std::string_view text, const ProjectionCustomProperties& projection) {
  const syn::Tree tree = syn::parse_stylesheet(text);
  std::vector<ResourceReference> found;
  FoundSpans spans;

  // Anything kept as bare tokens cannot be placed reliably.
  for (syn::NodeId id = 0; id < tree.nodes.size(); ++id)
    if (tree.node(id).kind == syn::NodeKind::BogusBlock && bogus_block_may_load(tree, id))
      return fail(ResourceSyntaxError{});

  if (auto r = add_imports(text, tree, found, spans); !r) return fail(r.error());
  if (auto r = add_urls(tree, found, spans); !r) return fail(r.error());

  // Custom properties that reach a fetch, and those shown as text.
  const std::set<std::string> reachable =
      custom_properties_reachable_from_a_fetch(tree, projection.reachable);
  std::set<std::string> consumed = custom_properties_consumed_as_text(tree);
  consumed.insert(projection.consumed_as_text.begin(), projection.consumed_as_text.end());

  if (auto r = add_strings(tree, reachable, consumed, found, spans); !r) return fail(r.error());

  std::stable_sort(found.begin(), found.end(),
                   [](const ResourceReference& a, const ResourceReference& b) {
                     return a.span.start < b.span.start;
                   });
  for (std::size_t i = 1; i < found.size(); ++i)
    if (found[i].span.start < found[i - 1].span.end) return fail(ResourceSyntaxError{});
  return found;
}

Result<std::vector<ResourceReference>, ResourceSyntaxError> resource_references(
    std::string_view text) {
  return resource_references_with_reachable(text, ProjectionCustomProperties{});
}

bool contains_resource_reference(std::string_view text) {
  const syn::Tree tree = syn::parse_stylesheet(text);
  // The `@namespace` rule being walked through, if any: nothing inside it loads.
  syn::NodeId namespace_rule = syn::kNoNode;
  std::uint16_t namespace_depth = 0;
  for (syn::NodeId id = 0; id < tree.nodes.size(); ++id) {
    const syn::Node& n = tree.node(id);
    if (namespace_rule != syn::kNoNode) {
      if (n.depth > namespace_depth) continue;
      namespace_rule = syn::kNoNode;
    }
    if (is_at_rule(tree, id, "namespace")) {
      namespace_rule = id;
      namespace_depth = n.depth;
      continue;
    }
    if (is_url_node(tree, id) || is_at_rule(tree, id, "import") || is_image_function(tree, id))
      return true;
    if (n.kind == syn::NodeKind::BogusBlock && bogus_block_may_load(tree, id)) return true;
    if (n.kind == syn::NodeKind::BogusRule && bogus_rule_holds_custom_string(tree, id)) return true;
    if (is_string_node(tree, id) || is_token_leaf(tree, id, syn::TokenKind::BadString)) {
      // A string held by a custom property may reach an image fetch through another
      // stylesheet, which this text cannot see: it must go to the resource authority.
      for (syn::NodeId a = n.parent; a != syn::kNoNode; a = tree.node(a).parent) {
        if (tree.node(a).kind != syn::NodeKind::Property) continue;
        const auto declared = declared_custom_property_name(tree, a);
        if (declared && is_custom_name(*declared)) return true;
        break;
      }
    }
  }
  return false;
}

}  // namespace nolda::css::scan
