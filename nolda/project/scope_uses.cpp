#include "nolda/project/scope_uses.hpp"

#include <algorithm>

#include "nolda/component/read.hpp"
#include "nolda/css/scope_values.hpp"
#include "nolda/css/variables.hpp"
#include "nolda/project/examples.hpp"

namespace nolda::project::scope_uses {

namespace {

std::string_view trimmed(std::string_view s) {
  constexpr std::string_view ws = " \t\n\r\f";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

std::string_view span_text(std::string_view source, Span span) {
  if (span.start > span.end || span.end > source.size()) return {};
  return source.substr(span.start, span.end - span.start);
}

bool valid(const tree::Document& document, tree::NodeIndex node) {
  return node < document.nodes.size();
}

// Whether any element of the document carries the attribute, with or without a value.
bool any_marked(const tree::Document& document) {
  return std::any_of(document.nodes.begin(), document.nodes.end(), [](const tree::NodeData& n) {
    return n.is_element() &&
           std::any_of(n.attributes.begin(), n.attributes.end(),
                       [](const tree::Attribute& a) { return a.name == kDesignSystemAttribute; });
  });
}

}  // namespace

std::optional<Mark> mark_of(std::string_view source, const tree::Document& document,
                            tree::NodeIndex node) {
  if (!valid(document, node)) return std::nullopt;
  for (const tree::Attribute& a : document.nodes[node].attributes) {
    if (a.name != kDesignSystemAttribute) continue;
    if (const auto raw = a.raw_value(source)) return Mark(*raw);
    // The tree keeps no value span for an empty value; the `=` tells it from a bare name.
    if (a.quote.has_value() || span_text(source, a.span).find('=') != std::string_view::npos)
      return Mark();
    return std::nullopt;
  }
  return std::nullopt;
}

MarkList body_mark(const tree::page::Page& page) {
  const tree::Document& d = page.document;
  const tree::NodeIndex body = d.content_root;
  if (!valid(d, body) || !d.nodes[body].is_element() || d.nodes[body].name != "body") return {};
  if (auto mark = mark_of(page.source, d, body)) return {std::move(*mark)};
  return {};
}

MarkList marks_of(const tree::page::Page& page, tree::NodeIndex node, const MarkList& home) {
  MarkList out;
  const tree::Document& d = page.document;
  std::optional<tree::NodeIndex> at = node;
  // The parent links form a tree, so the walk ends; the bound guards a damaged arena.
  for (std::size_t steps = 0; at && valid(d, *at) && steps <= d.nodes.size(); ++steps) {
    if (auto mark = mark_of(page.source, d, *at)) out.push_back(std::move(*mark));
    at = d.nodes[*at].parent;
  }
  out.insert(out.end(), home.begin(), home.end());
  return out;
}

MarkLists marks_in(const tree::page::Page& page, const MarkList& home) {
  MarkLists out;
  const tree::Document& d = page.document;
  const bool marked = any_marked(d);
  for (tree::NodeIndex i = 0; i < d.nodes.size(); ++i) {
    if (!d.nodes[i].is_element()) continue;
    out.insert(marks_of(page, i, home));
    if (!marked) break;
  }
  return out;
}

MarkList home_of(const UsesInput& input) {
  MarkList home;
  if (auto example = project::examples::example_path_parts(input.path)) {
    home.push_back(std::move(example->system));
  } else if (auto component = component::read::component_path_parts(input.path)) {
    home.push_back(std::move(component->first));
  }
  if (input.host != nullptr) {
    MarkList body = body_mark(*input.host);
    home.insert(home.end(), body.begin(), body.end());
  }
  return home;
}

std::vector<ThemeUse> theme_uses(const css::model::Stylesheet& sheet) {
  std::vector<ThemeUse> out;
  for (const css::model::Block& block : sheet.blocks) {
    const auto marks = css::scope_values::marks_of_block(sheet.source, block);
    for (const css::model::Declaration& decl : block.declarations) {
      Names uses = css::scope_values::used_variables(span_text(sheet.source, decl.value));
      if (uses.empty()) continue;
      ThemeUse use;
      if (marks) {
        use.scopes = *marks;
        use.declares = css::variables::decoded_custom_property_name(
            trimmed(span_text(sheet.source, decl.name)));
      }
      use.uses = std::move(uses);
      out.push_back(std::move(use));
    }
  }
  return out;
}

Systems Systems::of(const css::model::Stylesheet& sheet) {
  Systems out;
  for (const css::model::Block& block : sheet.blocks) {
    const auto marks = css::scope_values::marks_of_block(sheet.source, block);
    if (!marks || marks->empty()) continue;
    for (const std::string& mark : *marks) {
      Names& names = out.defined[mark];
      for (const css::model::Declaration& decl : block.declarations) {
        if (auto name = css::variables::decoded_custom_property_name(
                trimmed(span_text(sheet.source, decl.name))))
          names.insert(std::move(*name));
      }
    }
  }
  return out;
}

std::optional<Mark> Systems::giving(const MarkList& marks, std::string_view name) const {
  for (const Mark& mark : marks) {
    const auto it = defined.find(mark);
    if (it == defined.end()) continue;
    if (it->second.contains(std::string(name))) return mark;
  }
  return std::nullopt;
}

bool may_use(std::string_view text, const Names& names) {
  if (text.find('\\') != std::string_view::npos) return true;
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    return text.find(name) != std::string_view::npos;
  });
}

Names uses_of(const std::vector<std::string_view>& texts, const Names& names) {
  Names out;
  for (std::string_view text : texts) {
    if (!may_use(text, names)) continue;
    for (const std::string& used : css::scope_values::used_variables(text)) {
      if (names.contains(used)) out.insert(used);
    }
  }
  return out;
}

std::vector<std::string_view> own_css(const tree::page::Page& page, tree::NodeIndex node) {
  std::vector<std::string_view> out;
  if (!valid(page.document, node)) return out;
  for (const tree::Attribute& a : page.document.nodes[node].attributes) {
    if (const auto raw = a.raw_value(page.source)) out.push_back(*raw);
  }
  return out;
}

std::vector<std::string_view> rule_css(const tree::page::Page& page, tree::NodeIndex node) {
  std::vector<std::string_view> out;
  const tree::Document& d = page.document;
  if (!valid(d, node) || !d.nodes[node].is_element() || d.nodes[node].name != "style") return out;
  std::optional<tree::NodeIndex> child = d.nodes[node].first_child;
  for (std::size_t steps = 0; child && valid(d, *child) && steps < d.nodes.size(); ++steps) {
    const tree::NodeData& c = d.nodes[*child];
    if (c.kind == tree::NodeKind::Text || c.kind == tree::NodeKind::RawText)
      out.push_back(span_text(page.source, c.span));
    child = c.next_sibling;
  }
  return out;
}

std::vector<FileUse> file_uses(const UsesInput& input, const Names& names) {
  std::vector<FileUse> out;
  const MarkList home = home_of(input);
  if (input.page == nullptr || input.page->document.nodes.empty()) return out;
  const tree::page::Page& page = *input.page;
  const MarkList body = body_mark(page);
  for (tree::NodeIndex i = 0; i < page.document.nodes.size(); ++i) {
    if (!page.document.nodes[i].is_element()) continue;
    Names own = uses_of(own_css(page, i), names);
    if (!own.empty()) out.push_back(FileUse{std::move(own), MarkLists{marks_of(page, i, home)}});
    Names rules = uses_of(rule_css(page, i), names);
    if (rules.empty()) continue;
    MarkLists scopes = marks_in(page, home);
    for (const tree::page::Page* other : input.pages) {
      if (other == nullptr) continue;
      scopes.merge(marks_in(*other, body));
    }
    scopes.insert(home);
    out.push_back(FileUse{std::move(rules), std::move(scopes)});
  }
  return out;
}

}  // namespace nolda::project::scope_uses
