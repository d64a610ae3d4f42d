#include "nolda/tree/build.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/tree/optional_end_tags.hpp"

namespace nolda::tree::build {

namespace {

using tree::tokenizer::TokenKind;

// What the builder asks of a name, found once when the name is first met.
enum : std::uint8_t {
  kVoid = 1,        // a void element
  kMayOmitEnd = 2,  // its end tag may be left out
  kClosable = 4,    // some start tag implicitly ends it
  kNodeIdName = 8,  // `data-node-id`
  kBody = 16,       // `body`
  kHtml = 32,       // `html`
};

std::uint8_t flags_of(std::string_view name) {
  std::uint8_t f = 0;
  if (optional_end_tags::is_void(name)) f |= kVoid;
  if (optional_end_tags::may_omit_end_tag(name)) f |= kMayOmitEnd;
  if (optional_end_tags::closed_by_some_start_tag(name)) f |= kClosable;
  if (name == "data-node-id") f |= kNodeIdName;
  if (name == "body") f |= kBody;
  if (name == "html") f |= kHtml;
  return f;
}

// A hash of a name, eight bytes at a time.
std::uint64_t hash_name(std::string_view s) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  std::uint64_t w = 0;
  std::memcpy(&w, s.data() + i, s.size() - i);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

constexpr std::uint64_t kEmptySlot = ~std::uint64_t{0};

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

bool has_upper(std::string_view s) {
  for (char c : s)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

}  // namespace

Builder::Builder(std::string_view source)
    : source_(source), nodes_(document_.nodes), slots_(64, kEmptySlot) {
  // Real pages hold a node every 20 to 50 bytes and an attribute every 20 to 100; the lists
  // grow in place past these first guesses.
  if (source.size() <= text::parse::kMaxSourceBytes) {
    nodes_.record_list().reserve(source.size() / 32 + 16);
    nodes_.attribute_list().reserve(source.size() / 64 + 16);
  }
  stack_.reserve(64);
  // The empty name, which every table starts with.
  name_flags_.push_back(0);
  seen_on_tag_.push_back(0);
  open_counts_.push_back(0);
  NodeRecord& root = nodes_.record_list().emplace_back();
  root.kind = NodeKind::Root;
  root.span = source.size() <= text::span::kMaxOffset
                  ? Span{0, static_cast<ByteOffset>(source.size())}
                  : Span::empty_at(0);
  root.start_tag_end = root.span.end;
}

std::string_view Builder::text_of(ByteOffset start, ByteOffset end) const {
  // Tokens handed in from outside may not fit the source; they then read as empty.
  if (start > end || end > source_.size()) return std::string_view();
  return source_.substr(start, end - start);
}

NameId Builder::intern(std::string_view raw) {
  if (raw.empty()) return 0;
  std::string_view name = raw;
  if (has_upper(raw)) {
    lowered_.assign(raw);
    ascii::lower_in_place(lowered_);
    name = lowered_;
  }
  const std::uint64_t h = hash_name(name);
  const std::uint64_t tag = h & 0xFFFFFFFF00000000ull;
  std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(h) & mask;
  for (;; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == kEmptySlot) break;
    if ((slot & 0xFFFFFFFF00000000ull) == tag) {
      const NameId id = static_cast<NameId>(slot & 0xFFFFFFFFu);
      if (nodes_.name(id) == name) return id;
    }
  }
  const NameId id = nodes_.add_name(name);
  slots_[i] = tag | id;
  name_flags_.push_back(flags_of(name));
  seen_on_tag_.push_back(0);
  open_counts_.push_back(0);
  if (nodes_.name_count() * 2 > slots_.size()) {
    // Grow the table; every name moves to its slot in the larger one.
    std::vector<std::uint64_t> old(slots_.size() * 2, kEmptySlot);
    old.swap(slots_);
    mask = slots_.size() - 1;
    for (const std::uint64_t slot : old) {
      if (slot == kEmptySlot) continue;
      const NameId moved = static_cast<NameId>(slot & 0xFFFFFFFFu);
      std::size_t at = static_cast<std::size_t>(hash_name(nodes_.name(moved))) & mask;
      while (slots_[at] != kEmptySlot) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }
  return id;
}

template <class Message>
void Builder::report(Span span, Message&& message) {
  // Past the listing limit the message is not even built: a hostile page could otherwise
  // spend its time formatting long names into sentences nobody keeps.
  if (findings_.full()) {
    findings_.count(span, Severity::Error);
    return;
  }
  findings_.add(Diagnostic{message(), std::nullopt, span, Severity::Error});
}

NodeIndex Builder::append(NodeIndex parent, const NodeRecord& record) {
  packed::Array<NodeRecord>& records = nodes_.record_list();
  const NodeIndex index = to_node_index(records.size());
  records.push_back(record);
  NodeRecord& node = records.back();
  node.parent = parent;
  node.prev_sibling = kNoNode;
  node.next_sibling = kNoNode;
  if (parent < index) {
    NodeRecord& p = records[parent];
    node.prev_sibling = p.last_child;
    if (p.last_child != kNoNode) records[p.last_child].next_sibling = index;
    p.last_child = index;
  }
  return index;
}

void Builder::push_open(NodeIndex i) {
  stack_.push_back(i);
  ++open_counts_[nodes_.record(i).name];
}

void Builder::pop_open() {
  --open_counts_[nodes_.record(stack_.back()).name];
  stack_.pop_back();
}

void Builder::close_implied(NodeIndex i, ByteOffset at) {
  NodeRecord& n = nodes_.record(i);
  n.end = EndKind::Implied;
  n.span.end = std::max(n.span.start, at);
}

void Builder::leaf(NodeKind kind, ByteOffset start, ByteOffset end) {
  NodeRecord r;
  r.kind = kind;
  r.span = Span{start, end};
  r.start_tag_end = end;
  r.first_attribute = static_cast<std::uint32_t>(nodes_.attribute_list().size());
  append(innermost(), r);
}

void Builder::token(TokenKind kind, ByteOffset start, ByteOffset end) {
  if (tag_.kind != Tag::None) {
    in_tag(kind, start, end);
    return;
  }
  switch (kind) {
    case TokenKind::Bom:
      leaf(NodeKind::Bom, start, end);
      return;
    case TokenKind::Doctype:
      leaf(NodeKind::Doctype, start, end);
      return;
    case TokenKind::Comment:
      leaf(NodeKind::Comment, start, end);
      return;
    case TokenKind::Text:
      leaf(NodeKind::Text, start, end);
      return;
    case TokenKind::RawText:
      leaf(NodeKind::RawText, start, end);
      return;
    case TokenKind::StartTagOpen:
    case TokenKind::EndTagOpen:
      tag_ = OpenTag{};
      tag_.kind = kind == TokenKind::StartTagOpen ? Tag::Start : Tag::End;
      tag_.name_next = true;
      tag_.lt = start;
      tag_.end = end;
      tag_.first_attribute = static_cast<std::uint32_t>(nodes_.attribute_list().size());
      return;
    case TokenKind::TagName:
    case TokenKind::TagSpace:
    case TokenKind::AttributeName:
    case TokenKind::Equals:
    case TokenKind::Quote:
    case TokenKind::AttributeValue:
    case TokenKind::SelfClosingSlash:
    case TokenKind::TagClose:
      // Pieces of a tag outside any tag: only a hand-made token list has them.
      return;
  }
}

void Builder::in_tag(TokenKind kind, ByteOffset start, ByteOffset end) {
  tag_.end = end;
  if (tag_.name_next) {
    tag_.name_next = false;
    if (kind == TokenKind::TagName) {
      tag_.name = intern(text_of(start, end));
      return;
    }
  }
  // Only a start tag keeps its attributes; an end tag's are read and dropped.
  packed::Array<AttributeRecord>& attributes = nodes_.attribute_list();
  const bool keep = tag_.kind == Tag::Start;
  AttributeRecord* current =
      keep && attributes.size() > tag_.first_attribute ? &attributes.back() : nullptr;
  switch (kind) {
    case TokenKind::AttributeName:
      if (keep) {
        const NameId name = intern(text_of(start, end));
        AttributeRecord& a = attributes.emplace_back();
        a.name_span = Span{start, end};
        a.end = end;
        a.form = name << 3;
      }
      return;
    case TokenKind::Equals:
      if (current != nullptr) current->end = std::max(current->end, end);
      return;
    case TokenKind::Quote:
      if (current != nullptr) {
        const bool single = start < source_.size() && source_[start] == '\'';
        current->form = (current->form & ~std::uint32_t{3}) | (single ? 2u : 1u);
        current->end = std::max(current->end, end);
      }
      return;
    case TokenKind::AttributeValue:
      if (current != nullptr) {
        current->value = Span{start, end};
        current->form |= AttributeRecord::kHasValue;
        current->end = std::max(current->end, end);
      }
      return;
    case TokenKind::SelfClosingSlash:
      tag_.self_closing = true;
      return;
    case TokenKind::TagClose:
      finish_tag();
      return;
    case TokenKind::Bom:
    case TokenKind::Doctype:
    case TokenKind::Comment:
    case TokenKind::StartTagOpen:
    case TokenKind::EndTagOpen:
    case TokenKind::TagName:
    case TokenKind::TagSpace:
    case TokenKind::Text:
    case TokenKind::RawText:
      return;
  }
}

void Builder::finish_tag() {
  if (tag_.kind == Tag::Start) {
    start_tag();
  } else {
    end_tag();
  }
  tag_.kind = Tag::None;
}

void Builder::check_duplicates(std::uint32_t first, std::uint32_t end) {
  // Each attribute whose name an earlier one on the same tag has is reported once.
  ++tags_read_;
  for (std::uint32_t i = first; i < end; ++i) {
    const AttributeRecord& a = nodes_.attribute_record(i);
    const NameId name = a.name();
    if (seen_on_tag_[name] != tags_read_) {
      seen_on_tag_[name] = tags_read_;
      continue;
    }
    report(Span{a.name_span.start, a.end}, [&] {
      return fmt::format("`{}` is set twice on one element; which one wins is undefined",
                         nodes_.name(name));
    });
  }
}

void Builder::start_tag() {
  const NameId name = tag_.name;
  const ByteOffset lt = tag_.lt;
  const Span start_span{lt, std::max(lt, tag_.end)};

  while (!stack_.empty() && (flags(nodes_.record(stack_.back()).name) & kClosable) != 0 &&
         optional_end_tags::closed_by_start_tag(nodes_.name_of(stack_.back()), nodes_.name(name))) {
    close_implied(stack_.back(), lt);
    pop_open();
  }

  const bool is_void = (flags(name) & kVoid) != 0;
  EndKind end = EndKind::Implied;  // replaced when the element is closed
  if (is_void) {
    end = EndKind::Void;
  } else if (tag_.self_closing) {
    end = EndKind::SelfClosed;
  }

  const std::uint32_t attributes_end = static_cast<std::uint32_t>(nodes_.attribute_list().size());
  check_duplicates(tag_.first_attribute, attributes_end);

  std::optional<std::string_view> id;
  Span id_span;
  for (std::uint32_t i = tag_.first_attribute; i < attributes_end; ++i) {
    const AttributeRecord& a = nodes_.attribute_record(i);
    if ((flags(a.name()) & kNodeIdName) == 0) continue;
    if ((a.form & AttributeRecord::kHasValue) != 0 && a.value.fits(source_.size())) {
      const std::string_view raw = source_.substr(a.value.start, a.value.length());
      if (!is_blank(raw)) {
        id = raw;
        id_span = Span{a.name_span.start, a.end};
      }
    }
    break;
  }

  NodeRecord r;
  r.kind = NodeKind::Element;
  r.name = name;
  r.span = start_span;
  r.start_tag_end = start_span.end;
  r.end = end;
  r.first_attribute = tag_.first_attribute;
  if (id) r.id = nodes_.add_id(*id);
  const NodeIndex index = append(innermost(), r);

  if (id) {
    auto [it, inserted] = document_.ids.try_emplace(std::string(*id), index);
    if (!inserted) {
      report(id_span, [&] {
        return fmt::format("`data-node-id=\"{}\"` is used twice; a node id is an address",
                           it->first);
      });
    }
  }

  if (!is_void && !tag_.self_closing) push_open(index);
}

void Builder::end_tag() {
  const NameId name = tag_.name;
  const ByteOffset lt = tag_.lt;
  const ByteOffset et = std::max(lt, tag_.end);
  const Span tag{lt, et};

  if (name == 0) {
    report(tag, [] { return std::string("`</` with no element name"); });
    return;
  }
  const std::string_view text = nodes_.name(name);
  if ((flags(name) & kVoid) != 0) {
    report(tag, [&] {
      return fmt::format("`</{}>` — `{}` is a void element and has no end tag", text, text);
    });
    return;
  }
  if (open_counts_[name] == 0) {
    report(tag, [&] { return fmt::format("`</{}>` closes nothing that is open", text); });
    return;
  }
  std::size_t match = stack_.size();
  while (match-- > 0)
    if (nodes_.record(stack_[match]).name == name) break;
  for (std::size_t i = match + 1; i < stack_.size(); ++i) {
    const NodeRecord& open = nodes_.record(stack_[i]);
    if ((flags(open.name) & kMayOmitEnd) == 0) {
      report(Span{open.span.start, open.start_tag_end}, [&] {
        return fmt::format("`<{}>` is still open at `</{}>`; its end tag is required",
                           nodes_.name(open.name), text);
      });
    }
    close_implied(stack_[i], lt);
  }
  while (stack_.size() > match + 1) pop_open();
  NodeRecord& closed = nodes_.record(stack_.back());
  closed.end = EndKind::Explicit;
  closed.end_tag_start = lt;
  closed.span.end = std::max(closed.span.start, et);
  pop_open();
}

void Builder::close_remaining() {
  const ByteOffset end = text::span::saturate(source_.size());
  for (std::size_t i = stack_.size(); i-- > 0;) {
    const NodeRecord& open = nodes_.record(stack_[i]);
    if ((flags(open.name) & kMayOmitEnd) == 0) {
      report(Span{open.span.start, open.start_tag_end}, [&] {
        return fmt::format("`<{}>` is never closed; its end tag is required",
                           nodes_.name(open.name));
      });
    }
    close_implied(stack_[i], end);
  }
  stack_.clear();
}

Document Builder::finish(std::vector<Diagnostic> first, bool bom, Findings& findings) && {
  if (tag_.kind != Tag::None) finish_tag();
  close_remaining();

  Document& doc = document_;
  const std::span<const NodeRecord> records = nodes_.records();
  std::optional<NodeIndex> html;
  for (std::size_t i = 1; i < records.size(); ++i) {
    const NodeRecord& n = records[i];
    if (n.kind != NodeKind::Element) continue;
    const std::uint8_t f = flags(n.name);
    if ((f & kBody) != 0) {
      doc.content_root = to_node_index(i);
      html.reset();
      break;
    }
    if (!html && (f & kHtml) != 0) html = to_node_index(i);
  }
  if (html) doc.content_root = *html;
  doc.crlf = source_.find("\r\n") != std::string_view::npos;
  doc.bom = bom;
  doc.ids.rehash(0);
  nodes_.shrink_to_fit();

  findings.append(std::move(first));
  findings.append(std::move(findings_));
  return std::move(document_);
}

Document read(std::string_view source, Findings& findings) {
  Builder builder(source);
  if (source.size() > text::parse::kMaxSourceBytes) {
    findings.add(Diagnostic{text::parse::too_large_message("page", source.size()), std::nullopt,
                            Span::empty_at(0), Severity::Error});
    return std::move(builder).finish({}, false, findings);
  }
  tree::tokenizer::Scanner<Builder> scanner(source, builder);
  scanner.run();
  const bool bom = scanner.bom();
  return std::move(builder).finish(std::move(scanner).take_diagnostics(), bom, findings);
}

ParseOutcome<Document> parse_html(std::string_view source) {
  Findings findings;
  ParseOutcome<Document> out;
  out.value = read(source, findings);
  out.diagnostics = std::move(findings).finish();
  return out;
}

ParseOutcome<Document> build_tokens(std::string_view source,
                                    const tree::tokenizer::Tokens& tokens) {
  Builder builder(source);
  for (const tree::tokenizer::Token& t : tokens.tokens) builder.token(t.kind, t.start, t.end);
  Findings findings;
  ParseOutcome<Document> out;
  out.value = std::move(builder).finish(tokens.diagnostics, tokens.bom, findings);
  out.diagnostics = std::move(findings).finish();
  return out;
}

}  // namespace nolda::tree::build
