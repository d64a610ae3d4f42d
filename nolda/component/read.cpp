#include "nolda/component/read.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "nolda/component/walk.hpp"

namespace nolda::component::read {
namespace {

// Whether the subtree of `root` is free of scripts and event handlers.
bool is_static(tree::NodeRef root) {
  const tree::Document& document = root.document();
  const tree::NodeIndex end = walk::subtree_end(root);
  for (tree::NodeIndex at = root.index(); at < end; ++at) {
    const tree::NodeData& node = document.nodes[at];
    if (node.kind != tree::NodeKind::Element) continue;
    if (node.name == "script") return false;
    for (const tree::Attribute& a : node.attributes)
      if (a.name.size() >= 2 && a.name.starts_with("on")) return false;
  }
  return true;
}

bool is_path_word(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

}  // namespace

ComponentRead read_component_set(const tree::page::Page& page, std::string_view expected_name) {
  const tree::Document& document = page.document;
  const std::string_view source = page.source;

  std::optional<tree::NodeRef> root;
  for (tree::NodeRef child : document.node(document.content_root).children()) {
    if (!child.is_element()) continue;
    if (root) return Broken{"a component file has exactly one root element"};
    root = child;
  }
  if (!root) return Broken{"a component file has exactly one root element"};

  // The tree of a page that did not read cleanly may not show every script or handler a
  // browser would find in the same bytes, so such a file cannot be shown to be static.
  if (!page.clean) return Broken{std::string(kUnclean)};
  if (!is_static(*root)) return Broken{"a component is static: no <script> and no event handlers"};

  const std::optional<tree::Attribute> set_name = root->attribute("data-nolda-component-set");
  std::optional<std::string> name = !set_name ? std::nullopt : set_name->decoded_value(source);
  if (root->name() != "div" || !name)
    return Broken{
        fmt::format("the root must be <div data-nolda-component-set=\"{}\">", expected_name)};
  if (*name != expected_name)
    return Broken{fmt::format("the set is named {} but the file is {}.html", *name, expected_name)};

  std::vector<tree::NodeRef> elements;
  for (tree::NodeRef child : root->children())
    if (child.is_element()) elements.push_back(child);
  const auto marked = std::count_if(elements.begin(), elements.end(), [](tree::NodeRef v) {
    return v.attribute("data-nolda-variant").has_value();
  });
  const bool well_marked =
      marked == 0 ? elements.size() == 1 : static_cast<std::size_t>(marked) == elements.size();
  if (!well_marked)
    return Broken{
        "either every variant carries data-nolda-variant or the set has exactly one variant"};

  ComponentSet set;
  set.name = std::string(expected_name);
  for (tree::NodeRef element : elements) {
    ComponentVariant variant;
    variant.node_id = element.id();
    const std::optional<tree::Attribute> marker = element.attribute("data-nolda-variant");
    if (std::optional<std::string> text = !marker ? std::nullopt : marker->decoded_value(source)) {
      auto parsed = axes::parse_axes(*text);
      if (!parsed) return Broken{std::move(parsed.error().message)};
      variant.axes = std::move(*parsed);
    }
    if (!variant.axes.empty()) {
      for (const ComponentVariant& earlier : set.variants)
        if (earlier.axes == variant.axes)
          return Broken{fmt::format("two variants are {}", axes::axes_text(variant.axes))};
    }
    set.variants.push_back(std::move(variant));
  }

  auto props = props::collect_props(source, elements, true);
  if (!props) return Broken{std::move(props.error().message)};
  set.props = std::move(*props);
  set.axes = props::read_axes(source, elements);
  set.node_id = root->id();
  return Set{std::move(set)};
}

std::optional<std::pair<std::string, std::string>> component_path_parts(std::string_view path) {
  std::vector<std::string_view> segments;
  std::string_view rest = path;
  while (true) {
    const std::size_t slash = rest.find('/');
    segments.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (segments.size() != 4 || segments[0] != "design-systems" || segments[2] != "components")
    return std::nullopt;
  std::string_view file = segments[3];
  if (!file.ends_with(".html")) return std::nullopt;
  file.remove_suffix(5);
  if (!is_path_word(segments[1]) || !is_path_word(file)) return std::nullopt;
  return std::pair{std::string(segments[1]), std::string(file)};
}

}  // namespace nolda::component::read
