// The tree builder: turns the tokens of a page source into its `Document`.
//
// It is much simpler than a browser's HTML parser, on purpose. It applies HTML's
// optional-end-tag rules for implied closes (`closed_by_start_tag`), treats the thirteen
// void elements as empty, honours a self-closing slash on any element, and reports every
// construct that a browser would silently repair, so that a page whose structure is in
// doubt is marked not clean and is not edited. Reading never fails and never crashes: all
// problems are diagnostics of severity Error (the tokenizer's first, then the builder's, in
// the order found, lines not yet filled in).
//
// The builder takes the tokens one at a time as the tokenizer cuts them, so no token list
// is kept while a page is read. A tag's tokens run from its "<" or "</" through its ">" or,
// when it has none, to the end of the tokens; a tag name is the token right after the "<".
//
// Cost, linear in the size of the source: one pass over the tokens; names are interned as
// they are met (each distinct name stored once, with what the builder needs to know of it);
// the open-element stack holds indices, and open elements are counted per name, so an end
// tag that closes nothing costs no stack walk even on deeply nested pages; duplicate
// attributes are found through the interned names. Memory: a node record of 48 bytes per
// node, an attribute record of 24 bytes per attribute, the names, ids and open stack.
//
// Limits: a source over `text::parse::kMaxSourceBytes` (64 MiB) is not read (a document
// with only its root, and one diagnostic); diagnostics are listed up to the shared limits of
// `text/parse.hpp`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/text/parse.hpp"
#include "nolda/text/span.hpp"
#include "nolda/tree/tokenizer.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::tree::build {

// The state of one read. The source must outlive the builder.
class Builder {
 public:
  explicit Builder(std::string_view source);
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  // Takes the next token (the tokenizer's sink).
  void token(tree::tokenizer::TokenKind kind, ByteOffset start, ByteOffset end);

  // Ends a tag still being read, closes what is still open and hands over the document.
  // The findings hold `first` (the tokenizer's diagnostics) followed by the builder's.
  Document finish(std::vector<Diagnostic> first, bool bom, Findings& findings) &&;

  // The document as built so far.
  const Document& document() const { return document_; }

 private:
  enum class Tag : std::uint8_t { None, Start, End };

  struct OpenTag {
    Tag kind = Tag::None;
    bool name_next = false;  // the next token may be the tag's name
    bool self_closing = false;
    ByteOffset lt = 0;
    ByteOffset end = 0;
    NameId name = 0;
    std::uint32_t first_attribute = 0;
  };

  std::string_view text_of(ByteOffset start, ByteOffset end) const;
  NameId intern(std::string_view raw);
  std::uint8_t flags(NameId name) const { return name_flags_[name]; }
  void leaf(NodeKind kind, ByteOffset start, ByteOffset end);
  void in_tag(tree::tokenizer::TokenKind kind, ByteOffset start, ByteOffset end);
  void finish_tag();
  void start_tag();
  void end_tag();
  void close_remaining();
  void check_duplicates(std::uint32_t first, std::uint32_t end);
  // Appends a record as the last child of `parent` and links it; gives its index.
  NodeIndex append(NodeIndex parent, const NodeRecord& record);
  NodeIndex innermost() const { return stack_.empty() ? 0 : stack_.back(); }
  void push_open(NodeIndex i);
  void pop_open();
  void close_implied(NodeIndex i, ByteOffset at);
  template <class Message>
  void report(Span span, Message&& message);

  std::string_view source_;
  Document document_;
  Nodes& nodes_;
  OpenTag tag_;
  std::vector<NodeIndex> stack_;
  std::vector<std::uint32_t> open_counts_;  // open elements per name
  Findings findings_;
  // Interned names: an open-addressing table of name ids, and per name what the builder
  // asks of it.
  std::vector<std::uint64_t> slots_;  // hash bits above, name id below; all ones when free
  std::vector<std::uint8_t> name_flags_;
  std::vector<std::uint32_t> seen_on_tag_;  // per name: the last tag whose attributes had it
  std::uint32_t tags_read_ = 0;
  std::string lowered_;
};

// Tokenizes and builds `source`, leaving the diagnostics open for a reader that adds its
// own after them (`Page::parse`).
Document read(std::string_view source, Findings& findings);

// Tokenizes and builds `source`. The value is always present.
ParseOutcome<Document> parse_html(std::string_view source);

// Builds from a given token list, which need not be what the tokenizer would cut (tokens
// whose spans do not fit the source read as empty names). For tests.
ParseOutcome<Document> build_tokens(std::string_view source, const tree::tokenizer::Tokens& tokens);

}  // namespace nolda::tree::build
