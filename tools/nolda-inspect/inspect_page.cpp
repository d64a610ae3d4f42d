// nolda-inspect page FILE|- [--frames] [--components] [--dynamic]
//
// Prints what the page reader makes of an HTML file, as one compact JSON object:
//
//   tokens       [{"kind": "TagName", "span": [start, end]}, ...] in source order
//   nodes        one object per node, in index order: index, kind, name (elements),
//                parent (absent for the document node), span, startTag, endTag
//                ("Explicit", "SelfClosed", "Void", "Implied", "NotApplicable"), endTagSpan
//                (Explicit only), id (when the element has one) and, for elements,
//                attributes: [{name, nameSpan, span, valueSpan, quote, raw, value}], where
//                valueSpan, quote ("double"/"single"), raw (the value as written) and
//                value (decoded with decode_entities) are null when absent
//   diagnostics  [{message, line, span, severity}] in the reader's order
//   contentRoot, crlf, bom, clean
//
// Each flag adds one key after those, in the order frames, components, dynamic:
//
//   --frames      frames: {owner, root, heads, urls}. owner is the page path the frame
//                 root names (trimmed) or null; root is the frame root's node index or null;
//                 heads are the indices of the frame head's links; urls lists the `url(`
//                 values of every `style` attribute value as written, in node order:
//                 [{node, offset, value}] with offset the value's byte offset in the file.
//   --components  components: {set, instances}. set is null when no element carries
//                 data-nolda-component-set; otherwise the file is read as a component set
//                 named by the first such attribute (decoded), so that the name check
//                 always passes (the file name is not known here), giving
//                 {name, nodeId, variants: [{axes: [[axis, value]], nodeId}],
//                 axes: [{name, values}], props: [{kind, name, bindings: [{variant, node,
//                 textOnly}]}]} or {"broken": sentence}. instances lists the outermost
//                 instances in document order: [{node, layers, refusal}] with layers the
//                 indices of the layers it owns and refusal the sentence that refuses
//                 inserting into it (no layer allowed), or null.
//   --dynamic     dynamic: null when the page is static, else {kind, line, text} of its
//                 first dynamic construct (text "" for a script).
//
// Spans are [start, end] byte offsets into the file. The output is always valid UTF-8:
// texts taken from a file that is not replace each invalid byte with U+FFFD, so the
// printed names and values stay comparable byte for byte with the file's valid text.
// The exit status is 0 whatever the file holds (the reader never fails), 2 for an
// unknown flag.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nolda/component/guard.hpp"
#include "nolda/component/overrides.hpp"
#include "nolda/component/read.hpp"
#include "nolda/json/value.hpp"
#include "nolda/json/write.hpp"
#include "nolda/mutate/mutation.hpp"
#include "nolda/page/frame.hpp"
#include "nolda/page/frame_links.hpp"
#include "nolda/page/html_safety.hpp"
#include "nolda/text/charref.hpp"
#include "nolda/text/parse.hpp"
#include "nolda/text/span.hpp"
#include "nolda/tree/page.hpp"
#include "nolda/tree/tokenizer.hpp"
#include "nolda/tree/tree.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

using nolda::Span;
namespace json = nolda::json;
namespace tree = nolda::tree;

json::Value text(std::string_view s) { return json::Value(valid_utf8(s)); }

json::Value span(Span s) { return json::Value::array({json::Value(s.start), json::Value(s.end)}); }

json::Value tokens_value(const nolda::tree::tokenizer::Tokens& tokens) {
  json::Value list = json::Value::array();
  list.as_array()->reserve(tokens.tokens.size());
  for (const auto& t : tokens.tokens) {
    json::Value token = json::Value::object();
    token.set("kind", nolda::tree::tokenizer::to_string(t.kind));
    token.set("span", span(t.span()));
    list.push(std::move(token));
  }
  return list;
}

json::Value attribute_value(const tree::Attribute& a, std::string_view source) {
  json::Value out = json::Value::object();
  out.set("name", text(a.name));
  out.set("nameSpan", span(a.name_span));
  out.set("span", span(a.span));
  out.set("valueSpan", a.value_span ? span(*a.value_span) : json::Value());
  out.set("quote", a.quote ? json::Value(tree::to_wire(*a.quote)) : json::Value());
  const std::optional<std::string_view> raw = a.raw_value(source);
  out.set("raw", raw ? text(*raw) : json::Value());
  out.set("value", raw ? text(nolda::text::charref::decode_entities(*raw).view()) : json::Value());
  return out;
}

json::Value node_value(const tree::NodeData& n, std::size_t index, std::string_view source) {
  json::Value out = json::Value::object();
  out.set("index", index);
  out.set("kind", tree::to_string(n.kind));
  if (n.is_element()) out.set("name", text(n.name));
  if (n.parent) out.set("parent", *n.parent);
  out.set("span", span(n.span));
  out.set("startTag", span(n.start_tag));
  out.set("endTag", n.end_tag.name());
  if (const auto end = n.end_tag.explicit_span()) out.set("endTagSpan", span(*end));
  if (n.id) out.set("id", text(*n.id));
  if (n.is_element()) {
    json::Value attributes = json::Value::array();
    for (const auto& a : n.attributes) attributes.push(attribute_value(a, source));
    out.set("attributes", std::move(attributes));
  }
  return out;
}

json::Value optional_text(const std::optional<std::string>& v) {
  return v ? text(*v) : json::Value();
}

json::Value frames_value(const nolda::tree::page::Page& page) {
  namespace frame = nolda::page::frame;
  const tree::Document& document = page.document;
  json::Value out = json::Value::object();
  out.set("owner", optional_text(frame::frame_of(page)));
  const std::optional<tree::NodeRef> root = frame::frame_root(page);
  out.set("root", root ? json::Value(root->index()) : json::Value());
  json::Value heads = json::Value::array();
  json::Value urls = json::Value::array();
  for (std::size_t i = 0; i < document.nodes.size(); ++i) {
    const tree::NodeIndex index = tree::to_node_index(i);
    if (frame::is_frame_head(document, index)) heads.push(json::Value(i));
    for (const tree::Attribute& a : document.nodes[i].attributes) {
      if (a.name != "style" || !a.value_span) continue;
      const std::optional<std::string_view> raw = a.raw_value(page.source);
      if (!raw) continue;
      for (const nolda::page::frame_links::UrlToken& t :
           nolda::page::frame_links::css_url_tokens(*raw)) {
        json::Value url = json::Value::object();
        url.set("node", i);
        url.set("offset", static_cast<std::uint64_t>(a.value_span->start) + t.start);
        url.set("value", text(t.value));
        urls.push(std::move(url));
      }
    }
  }
  out.set("heads", std::move(heads));
  out.set("urls", std::move(urls));
  return out;
}

json::Value component_set_value(const nolda::component::read::ComponentSet& set) {
  namespace props = nolda::component::props;
  json::Value out = json::Value::object();
  out.set("name", text(set.name));
  out.set("nodeId", optional_text(set.node_id));
  json::Value variants = json::Value::array();
  for (const auto& v : set.variants) {
    json::Value pairs = json::Value::array();
    for (const auto& p : v.axes) pairs.push(json::Value::array({text(p.axis), text(p.value)}));
    json::Value variant = json::Value::object();
    variant.set("axes", std::move(pairs));
    variant.set("nodeId", optional_text(v.node_id));
    variants.push(std::move(variant));
  }
  out.set("variants", std::move(variants));
  json::Value axes = json::Value::array();
  for (const props::SetAxis& a : set.axes) {
    json::Value values = json::Value::array();
    for (const std::string& v : a.values) values.push(text(v));
    json::Value axis = json::Value::object();
    axis.set("name", text(a.name));
    axis.set("values", std::move(values));
    axes.push(std::move(axis));
  }
  out.set("axes", std::move(axes));
  json::Value prop_list = json::Value::array();
  for (const props::ComponentProp& p : set.props) {
    json::Value bindings = json::Value::array();
    for (const props::PropBinding& b : p.bindings) {
      json::Value binding = json::Value::object();
      binding.set("variant", optional_text(b.variant));
      binding.set("node", optional_text(b.node));
      binding.set("textOnly", b.text_only);
      bindings.push(std::move(binding));
    }
    json::Value prop = json::Value::object();
    prop.set("kind", json::Value(props::to_wire(p.kind)));
    prop.set("name", text(p.name));
    prop.set("bindings", std::move(bindings));
    prop_list.push(std::move(prop));
  }
  out.set("props", std::move(prop_list));
  return out;
}

json::Value components_value(const nolda::tree::page::Page& page) {
  namespace component = nolda::component;
  const tree::Document& document = page.document;
  json::Value out = json::Value::object();

  // Without a file name the set is read under the name it gives itself.
  // Nodes and attributes are handed out as values: the marker is kept by value.
  std::optional<tree::Attribute> marker;
  for (const tree::NodeData n : document.nodes) {
    for (const tree::Attribute a : n.attributes) {
      if (a.name == "data-nolda-component-set") {
        marker = a;
        break;
      }
    }
    if (marker) break;
  }
  if (!marker) {
    out.set("set", json::Value());
  } else {
    const std::string name = marker->decoded_value(page.source).value_or(std::string());
    const component::read::ComponentRead read = component::read::read_component_set(page, name);
    if (const auto* set = std::get_if<component::read::Set>(&read)) {
      out.set("set", component_set_value(set->set));
    } else {
      json::Value broken = json::Value::object();
      broken.set("broken", text(std::get<component::read::Broken>(read).reason));
      out.set("set", std::move(broken));
    }
  }

  json::Value instances = json::Value::array();
  const component::guard::AllowedSet nothing_allowed;
  for (const tree::NodeRef instance : component::overrides::outermost_instances(page)) {
    json::Value layers = json::Value::array();
    for (const tree::NodeRef layer : component::overrides::owned_layers(instance))
      layers.push(json::Value(layer.index()));
    const nolda::mutate::Anchor inside =
        nolda::mutate::Anchor::last_child_of(nolda::mutate::NodeAddress::index(instance.index()));
    json::Value entry = json::Value::object();
    entry.set("node", instance.index());
    entry.set("layers", std::move(layers));
    entry.set("refusal", optional_text(component::guard::structure_refusal_for_anchor(
                             page, nothing_allowed, inside)));
    instances.push(std::move(entry));
  }
  out.set("instances", std::move(instances));
  return out;
}

json::Value dynamic_value(const nolda::tree::page::Page& page) {
  namespace html_safety = nolda::page::html_safety;
  const std::optional<html_safety::Dynamic> d = html_safety::first_dynamic(page);
  if (!d) return json::Value();
  json::Value out = json::Value::object();
  out.set("kind", json::Value(html_safety::to_wire(d->kind)));
  out.set("line", d->line);
  out.set("text", text(d->text));
  return out;
}

struct Flags {
  bool frames = false;
  bool components = false;
  bool dynamic = false;
};

std::optional<Flags> read_flags(const std::vector<std::string>& args) {
  Flags flags;
  for (const std::string& a : args) {
    if (a == "--frames")
      flags.frames = true;
    else if (a == "--components")
      flags.components = true;
    else if (a == "--dynamic")
      flags.dynamic = true;
    else {
      std::fprintf(stderr,
                   "nolda-inspect page: unknown flag %s (known: --frames, --components, "
                   "--dynamic)\n",
                   a.c_str());
      return std::nullopt;
    }
  }
  return flags;
}

int run_page(std::string_view input, const std::vector<std::string>& args) {
  const std::optional<Flags> flags = read_flags(args);
  if (!flags) return 2;
  // The page keeps no tokens, so they are read once more for the listing.
  const nolda::tree::tokenizer::Tokens tokens = nolda::tree::tokenizer::tokenize(input);
  const nolda::ParseOutcome<nolda::tree::page::Page> outcome =
      nolda::tree::page::Page::parse(input);
  if (!outcome.value) {
    std::fprintf(stderr, "nolda-inspect page: the reader gave no page\n");
    return 1;
  }
  const nolda::tree::page::Page& page = *outcome.value;
  const tree::Document& document = page.document;

  json::Value out = json::Value::object();
  out.set("tokens", tokens_value(tokens));
  json::Value nodes = json::Value::array();
  nodes.as_array()->reserve(document.nodes.size());
  for (std::size_t i = 0; i < document.nodes.size(); ++i)
    nodes.push(node_value(document.nodes[i], i, page.source));
  out.set("nodes", std::move(nodes));
  json::Value diagnostics = json::Value::array();
  for (const auto& d : outcome.diagnostics) diagnostics.push(diagnostic_value(d));
  out.set("diagnostics", std::move(diagnostics));
  out.set("contentRoot", document.content_root);
  out.set("crlf", document.crlf);
  out.set("bom", document.bom);
  out.set("clean", page.clean);
  if (flags->frames) out.set("frames", frames_value(page));
  if (flags->components) out.set("components", components_value(page));
  if (flags->dynamic) out.set("dynamic", dynamic_value(page));

  nolda::Outcome<std::string> written = json::to_compact(out);
  if (!written) {
    std::fprintf(stderr, "nolda-inspect page: %s\n", written.error().message.c_str());
    return 1;
  }
  written->push_back('\n');
  std::fwrite(written->data(), 1, written->size(), stdout);
  return 0;
}

[[maybe_unused]] const bool registered =
    register_subcommand("page", "FILE|- [--frames] [--components] [--dynamic]", run_page, 3);

}  // namespace
}  // namespace nolda_inspect
