// nolda-inspect page FILE|-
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
// Spans are [start, end] byte offsets into the file. The output is always valid UTF-8:
// texts taken from a file that is not replace each invalid byte with U+FFFD, so the
// printed names and values stay comparable byte for byte with the file's valid text.
// The exit status is 0 whatever the file holds; the reader never fails.
#include <cstdio>
#include <string>
#include <vector>
#include <string_view>

#include "nolda/charref.hpp"
#include "nolda/json/value.hpp"
#include "nolda/json/write.hpp"
#include "nolda/page.hpp"
#include "nolda/parse.hpp"
#include "nolda/span.hpp"
#include "nolda/tokenizer.hpp"
#include "nolda/tree/tree.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

using nolda::Span;
namespace json = nolda::json;
namespace tree = nolda::tree;

// The length of the well-formed UTF-8 character at `s[i]`, or 0 when the bytes there do
// not form one (a stray continuation byte, an overlong form, a surrogate, a value beyond
// U+10FFFF or a character cut short).
std::size_t utf8_char_length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) return 1;
  std::size_t len = 0;
  if (b >= 0xC2 && b <= 0xDF) len = 2;
  else if (b >= 0xE0 && b <= 0xEF) len = 3;
  else if (b >= 0xF0 && b <= 0xF4) len = 4;
  if (len == 0 || s.size() - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  const unsigned char c = byte(i + 1);
  if (b == 0xE0 && c < 0xA0) return 0;  // overlong
  if (b == 0xED && c > 0x9F) return 0;  // surrogate
  if (b == 0xF0 && c < 0x90) return 0;  // overlong
  if (b == 0xF4 && c > 0x8F) return 0;  // beyond U+10FFFF
  return len;
}

// `s` with every byte that is not part of a well-formed UTF-8 character replaced by
// U+FFFD, one replacement per byte.
std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = utf8_char_length(s, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      i += 1;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

json::Value text(std::string_view s) { return json::Value(valid_utf8(s)); }

json::Value span(Span s) { return json::Value::array({json::Value(s.start), json::Value(s.end)}); }

json::Value tokens_value(const nolda::tokenizer::Tokens& tokens) {
  json::Value list = json::Value::array();
  list.as_array()->reserve(tokens.tokens.size());
  for (const auto& t : tokens.tokens) {
    json::Value token = json::Value::object();
    token.set("kind", nolda::tokenizer::to_string(t.kind));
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
  out.set("value", raw ? text(nolda::charref::decode_entities(*raw).view()) : json::Value());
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

json::Value diagnostic_value(const nolda::Diagnostic& d) {
  json::Value out = json::Value::object();
  out.set("message", text(d.message));
  out.set("line", d.line ? json::Value(*d.line) : json::Value());
  out.set("span", span(d.span));
  out.set("severity", nolda::parse::to_wire(d.severity));
  return out;
}

int run_page(std::string_view input, const std::vector<std::string>& /*args*/) {
  // The page keeps no tokens, so they are read once more for the listing.
  const nolda::tokenizer::Tokens tokens = nolda::tokenizer::tokenize(input);
  const nolda::ParseOutcome<nolda::page::Page> outcome = nolda::page::Page::parse(input);
  if (!outcome.value) {
    std::fprintf(stderr, "nolda-inspect page: the reader gave no page\n");
    return 1;
  }
  const nolda::page::Page& page = *outcome.value;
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

  nolda::Outcome<std::string> written = json::to_compact(out);
  if (!written) {
    std::fprintf(stderr, "nolda-inspect page: %s\n", written.error().message.c_str());
    return 1;
  }
  written->push_back('\n');
  std::fwrite(written->data(), 1, written->size(), stdout);
  return 0;
}

[[maybe_unused]] const bool registered = register_subcommand("page", "FILE|-", run_page);

}  // namespace
}  // namespace nolda_inspect
