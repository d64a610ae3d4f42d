#include "nolda/tree/build.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/tree/optional_end_tags.hpp"

namespace nolda::tree::build {

namespace {

using tree::tokenizer::Token;
using tree::tokenizer::TokenKind;

// A stack this deep starts counting open elements per name.
constexpr std::size_t kCountDepth = 64;
// Tags with more attributes than this look for duplicates through a hash set.
constexpr std::size_t kHashAttributes = 16;

// Whether `s` holds nothing but Unicode whitespace. Bytes that do not form a well-formed
// UTF-8 character (an overlong form of a space among them) count as content.
bool is_blank(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const utf8::Decoded d = utf8::decode_at(s, i);
    // An ill-formed byte decodes to U+FFFD, which is not whitespace.
    if (!utf8::is_unicode_whitespace(d.code_point)) return false;
    i += d.length;
  }
  return true;
}

// Whether a token of this kind starts a node of its own.
bool may_make_node(TokenKind kind) {
  switch (kind) {
    case TokenKind::Bom:
    case TokenKind::Doctype:
    case TokenKind::Comment:
    case TokenKind::Text:
    case TokenKind::RawText:
    case TokenKind::StartTagOpen:
      return true;
    case TokenKind::EndTagOpen:
    case TokenKind::TagName:
    case TokenKind::TagSpace:
    case TokenKind::AttributeName:
    case TokenKind::Equals:
    case TokenKind::Quote:
    case TokenKind::AttributeValue:
    case TokenKind::SelfClosingSlash:
    case TokenKind::TagClose:
      return false;
  }
  return false;
}

}  // namespace

Builder::Builder(std::string_view source, tree::tokenizer::Tokens tokens)
    : source_(source),
      tokens_(std::move(tokens.tokens)),
      tokenizer_diagnostics_(std::move(tokens.diagnostics)),
      bom_(tokens.bom) {
  // Every node comes from one token, so the node list can be sized exactly up front and
  // never moves while it grows.
  // (A Text token swallowed by a broken tag makes the guess one too high, no more.)
  std::size_t count = 1;
  for (const Token& t : tokens_) count += may_make_node(t.kind) ? 1 : 0;
  nodes_.reserve(count);
  NodeData root;
  root.kind = NodeKind::Root;
  root.span = source.size() <= text::span::kMaxOffset
                  ? Span{0, static_cast<ByteOffset>(source.size())}
                  : Span::empty_at(0);
  root.start_tag = root.span;
  root.end_tag = EndTag{EndTag::NotApplicable{}};
  nodes_.push_back(std::move(root));
}

std::string_view Builder::text_of(const Token& t) const {
  // Tokens handed in from outside may not fit the source; they then read as empty.
  if (!t.span().fits(source_.size())) return std::string_view();
  return source_.substr(t.start, t.end - t.start);
}

void Builder::report(std::string message, Span span) {
  diagnostics_.push_back(Diagnostic{std::move(message), std::nullopt, span, Severity::Error});
}

std::string Builder::tag_name() {
  if (cursor_ < tokens_.size() && tokens_[cursor_].kind == TokenKind::TagName) {
    const Token& t = tokens_[cursor_++];
    return ascii::lower(text_of(t));
  }
  return std::string();
}

TagShape Builder::consume_to_tag_end() {
  TagShape shape;
  ByteOffset end = cursor_ > 0 && cursor_ <= tokens_.size() ? tokens_[cursor_ - 1].end : 0;
  auto extend = [](Attribute& a, ByteOffset to) { a.span.end = std::max(a.span.end, to); };
  // Attributes gather in the reused scratch list, so that a tag costs at most one
  // allocation for its attribute list, of the exact size.
  scratch_.clear();
  bool closed = false;
  while (cursor_ < tokens_.size() && !closed) {
    const Token& t = tokens_[cursor_++];
    end = t.end;
    Attribute* current = scratch_.empty() ? nullptr : &scratch_.back();
    switch (t.kind) {
      case TokenKind::AttributeName: {
        Attribute& a = scratch_.emplace_back();
        a.name = ascii::lower(text_of(t));
        a.name_span = t.span();
        a.span = t.span();
        break;
      }
      case TokenKind::Equals:
        if (current != nullptr) extend(*current, t.end);
        break;
      case TokenKind::Quote:
        if (current != nullptr) {
          current->quote = (t.start < source_.size() && source_[t.start] == '\'') ? Quote::Single
                                                                                  : Quote::Double;
          extend(*current, t.end);
        }
        break;
      case TokenKind::AttributeValue:
        if (current != nullptr) {
          current->value_span = t.span();
          extend(*current, t.end);
        }
        break;
      case TokenKind::SelfClosingSlash:
        shape.self_closing = true;
        break;
      case TokenKind::TagClose:
        closed = true;
        break;
      case TokenKind::Bom:
      case TokenKind::Doctype:
      case TokenKind::Comment:
      case TokenKind::StartTagOpen:
      case TokenKind::EndTagOpen:
      case TokenKind::TagName:
      case TokenKind::TagSpace:
      case TokenKind::Text:
      case TokenKind::RawText:
        break;
    }
  }
  shape.end = end;
  if (!scratch_.empty()) {
    shape.attributes.reserve(scratch_.size());
    for (Attribute& a : scratch_) shape.attributes.push_back(std::move(a));
    scratch_.clear();
  }
  return shape;
}

NodeIndex Builder::append(NodeIndex parent, NodeData node) {
  nodes_.push_back(std::move(node));
  return link_last(parent);
}

NodeIndex Builder::link_last(NodeIndex parent) {
  const NodeIndex index = to_node_index(nodes_.size() - 1);
  NodeData& node = nodes_.back();
  node.parent = parent;
  node.prev_sibling = std::nullopt;
  node.next_sibling = std::nullopt;
  if (parent < index) {
    NodeData& p = nodes_[parent];
    node.prev_sibling = p.last_child;
    if (p.last_child && *p.last_child < index) nodes_[*p.last_child].next_sibling = index;
    if (!p.first_child) p.first_child = index;
    p.last_child = index;
  }
  return index;
}

void Builder::push_open(NodeIndex i) {
  stack_.push_back(i);
  if (counting_) {
    ++open_counts_[nodes_[i].name];
  } else if (stack_.size() > kCountDepth) {
    for (NodeIndex open : stack_) ++open_counts_[nodes_[open].name];
    counting_ = true;
  }
}

void Builder::pop_open() {
  if (counting_) {
    auto it = open_counts_.find(nodes_[stack_.back()].name);
    if (it != open_counts_.end() && --it->second == 0) open_counts_.erase(it);
  }
  stack_.pop_back();
  if (counting_ && stack_.size() < kCountDepth / 2) {
    counting_ = false;
    open_counts_.clear();
  }
}

void Builder::close_implied(NodeIndex i, ByteOffset at) {
  NodeData& n = nodes_[i];
  n.end_tag = EndTag{EndTag::Implied{}};
  n.span.end = std::max(n.span.start, at);
}

void Builder::leaf(NodeKind kind, const Token& token) {
  // Built in place: leaves are most of the nodes of a page.
  NodeData& node = nodes_.emplace_back();
  node.kind = kind;
  node.span = token.span();
  node.start_tag = node.span;
  link_last(innermost());
}

void Builder::check_duplicates(const std::vector<Attribute>& attributes) {
  const auto message = [](const Attribute& a) {
    return fmt::format("`{}` is set twice on one element; which one wins is undefined", a.name);
  };
  if (attributes.size() <= kHashAttributes) {
    for (std::size_t i = 1; i < attributes.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (attributes[j].name == attributes[i].name) {
          report(message(attributes[i]), attributes[i].span);
          break;
        }
      }
    }
    return;
  }
  seen_names_.clear();
  for (const Attribute& a : attributes)
    if (!seen_names_.insert(a.name).second) report(message(a), a.span);
  seen_names_.clear();
}

void Builder::start_tag(ByteOffset lt) {
  std::string name = tag_name();
  TagShape shape = consume_to_tag_end();
  const Span start_span{lt, std::max(lt, shape.end)};

  while (!stack_.empty() &&
         optional_end_tags::closed_by_start_tag(nodes_[stack_.back()].name, name)) {
    close_implied(stack_.back(), lt);
    pop_open();
  }

  const bool is_void = optional_end_tags::is_void(name);
  EndTag end = EndTag{EndTag::Implied{}};  // replaced when the element is closed
  if (is_void) {
    end = EndTag{EndTag::Void{}};
  } else if (shape.self_closing) {
    end = EndTag{EndTag::SelfClosed{}};
  }

  check_duplicates(shape.attributes);

  const Attribute* id_attribute = nullptr;
  for (const Attribute& a : shape.attributes) {
    if (a.name == "data-node-id") {
      id_attribute = &a;
      break;
    }
  }
  std::optional<std::string> id;
  Span id_span;
  if (id_attribute != nullptr) {
    if (auto raw = id_attribute->raw_value(source_); raw && !is_blank(*raw)) {
      id = std::string(*raw);
      id_span = id_attribute->span;
    }
  }

  NodeData node;
  node.kind = NodeKind::Element;
  node.name = std::move(name);
  node.attributes = std::move(shape.attributes);
  node.id = id;
  node.span = start_span;
  node.start_tag = start_span;
  node.end_tag = end;
  const NodeIndex index = append(innermost(), std::move(node));

  if (id) {
    auto [it, inserted] = ids_.try_emplace(std::move(*id), index);
    if (!inserted) {
      report(fmt::format("`data-node-id=\"{}\"` is used twice; a node id is an address", it->first),
             id_span);
    }
  }

  if (!is_void && !shape.self_closing) push_open(index);
}

void Builder::end_tag(ByteOffset lt) {
  const std::string name = tag_name();
  const TagShape shape = consume_to_tag_end();
  const ByteOffset et = std::max(lt, shape.end);
  const Span tag{lt, et};

  if (name.empty()) {
    report("`</` with no element name", tag);
    return;
  }
  if (optional_end_tags::is_void(name)) {
    report(fmt::format("`</{}>` — `{}` is a void element and has no end tag", name, name), tag);
    return;
  }
  std::size_t match = stack_.size();
  if (!counting_ || open_counts_.contains(name)) {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (nodes_[stack_[i]].name == name) {
        match = i;
        break;
      }
    }
  }
  if (match == stack_.size()) {
    report(fmt::format("`</{}>` closes nothing that is open", name), tag);
    return;
  }
  for (std::size_t i = match + 1; i < stack_.size(); ++i) {
    const NodeData& open = nodes_[stack_[i]];
    if (!optional_end_tags::may_omit_end_tag(open.name)) {
      report(
          fmt::format("`<{}>` is still open at `</{}>`; its end tag is required", open.name, name),
          open.start_tag);
    }
    close_implied(stack_[i], lt);
  }
  while (stack_.size() > match + 1) pop_open();
  NodeData& closed = nodes_[stack_.back()];
  closed.end_tag = EndTag{EndTag::Explicit{tag}};
  closed.span.end = std::max(closed.span.start, et);
  pop_open();
}

void Builder::close_remaining() {
  const ByteOffset end = text::span::saturate(source_.size());
  for (std::size_t i = stack_.size(); i-- > 0;) {
    const NodeData& open = nodes_[stack_[i]];
    if (!optional_end_tags::may_omit_end_tag(open.name)) {
      report(fmt::format("`<{}>` is never closed; its end tag is required", open.name),
             open.start_tag);
    }
    close_implied(stack_[i], end);
  }
  stack_.clear();
  counting_ = false;
  open_counts_.clear();
}

void Builder::step() {
  const Token token = tokens_[cursor_];
  switch (token.kind) {
    case TokenKind::Bom:
      ++cursor_;
      leaf(NodeKind::Bom, token);
      return;
    case TokenKind::Doctype:
      ++cursor_;
      leaf(NodeKind::Doctype, token);
      return;
    case TokenKind::Comment:
      ++cursor_;
      leaf(NodeKind::Comment, token);
      return;
    case TokenKind::Text:
      ++cursor_;
      leaf(NodeKind::Text, token);
      return;
    case TokenKind::RawText:
      ++cursor_;
      leaf(NodeKind::RawText, token);
      return;
    case TokenKind::StartTagOpen:
      ++cursor_;
      start_tag(token.start);
      return;
    case TokenKind::EndTagOpen:
      ++cursor_;
      end_tag(token.start);
      return;
    case TokenKind::TagName:
    case TokenKind::TagSpace:
    case TokenKind::AttributeName:
    case TokenKind::Equals:
    case TokenKind::Quote:
    case TokenKind::AttributeValue:
    case TokenKind::SelfClosingSlash:
    case TokenKind::TagClose:
      ++cursor_;
      return;
  }
  ++cursor_;
}

ParseOutcome<Document> Builder::build() && {
  while (cursor_ < tokens_.size()) step();
  close_remaining();

  Document doc;
  doc.nodes = std::move(nodes_);
  doc.nodes.shrink_to_fit();
  doc.ids = std::move(ids_);
  doc.ids.rehash(0);
  std::optional<NodeIndex> html;
  for (std::size_t i = 1; i < doc.nodes.size(); ++i) {
    const NodeData& n = doc.nodes[i];
    if (n.kind != NodeKind::Element) continue;
    if (n.name == "body") {
      doc.content_root = to_node_index(i);
      html.reset();
      break;
    }
    if (!html && n.name == "html") html = to_node_index(i);
  }
  if (html) doc.content_root = *html;
  doc.crlf = source_.find("\r\n") != std::string_view::npos;
  doc.bom = bom_;

  ParseOutcome<Document> out;
  out.diagnostics = std::move(tokenizer_diagnostics_);
  out.diagnostics.reserve(out.diagnostics.size() + diagnostics_.size());
  for (Diagnostic& d : diagnostics_) out.diagnostics.push_back(std::move(d));
  out.value = std::move(doc);
  return out;
}

ParseOutcome<Document> parse_html(std::string_view source) {
  return Builder(source, tree::tokenizer::tokenize(source)).build();
}

}  // namespace nolda::tree::build
