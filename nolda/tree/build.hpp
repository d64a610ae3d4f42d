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
// Work is linear in the size of the source: one pass over the tokens; the open-element
// stack holds indices; end tags that close nothing cost no stack walk even on deeply
// nested pages; duplicate attributes on huge tags are found by hashing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "nolda/text/parse.hpp"
#include "nolda/text/span.hpp"
#include "nolda/tree/tokenizer.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::tree::build {

// What the builder reads from a tag after its name.
struct TagShape {
  std::vector<Attribute> attributes;
  ByteOffset end = 0;  // where the tag ends (after its ">", or where its tokens ran out)
  bool self_closing = false;

  bool operator==(const TagShape&) const = default;
};

// The state of one `parse_html` call. The source must outlive the builder.
class Builder {
 public:
  Builder(std::string_view source, tree::tokenizer::Tokens tokens);

  // Reads all tokens, closes what is still open and hands over the document with the
  // tokenizer's diagnostics followed by the builder's.
  ParseOutcome<Document> build() &&;

  // If the token at the cursor is a TagName, consumes it and gives its text lowercased in
  // ASCII; otherwise gives an empty name and consumes nothing.
  std::string tag_name();

  // Reads tokens from the cursor up to and including the next TagClose: attributes, the
  // self-closing slash and the tag's end. When the tokens run out first, the tag ends where
  // the last token read ends (or, with none read, where the token before the cursor ends).
  TagShape consume_to_tag_end();

  // Appends `node` as the last child of `parent` and links it; gives its index.
  NodeIndex append(NodeIndex parent, NodeData node);

  const std::vector<NodeData>& nodes() const { return nodes_; }
  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
  std::size_t cursor() const { return cursor_; }

 private:
  std::string_view text_of(const tree::tokenizer::Token& t) const;
  void step();
  void leaf(NodeKind kind, const tree::tokenizer::Token& token);
  void start_tag(ByteOffset lt);
  void end_tag(ByteOffset lt);
  void close_remaining();
  void check_duplicates(const std::vector<Attribute>& attributes);
  // Links the node last pushed as the last child of `parent`; gives its index.
  NodeIndex link_last(NodeIndex parent);
  NodeIndex innermost() const { return stack_.empty() ? 0 : stack_.back(); }
  void push_open(NodeIndex i);
  void pop_open();
  void close_implied(NodeIndex i, ByteOffset at);
  void report(std::string message, Span span);

  std::string_view source_;
  std::vector<tree::tokenizer::Token> tokens_;
  std::size_t cursor_ = 0;
  std::vector<NodeData> nodes_;
  std::vector<NodeIndex> stack_;
  std::vector<Diagnostic> tokenizer_diagnostics_;
  std::vector<Diagnostic> diagnostics_;
  IdIndex ids_;
  bool bom_ = false;
  // Open elements per name, kept only while the stack is deep, so that an end tag that
  // matches nothing is refused without walking thousands of open elements.
  bool counting_ = false;
  std::unordered_map<std::string, std::size_t, IdHash, std::equal_to<>> open_counts_;
  // The attributes of the tag being read.
  std::vector<Attribute> scratch_;
  // Names seen on one tag, used only for tags with many attributes.
  std::unordered_set<std::string_view> seen_names_;
};

// Tokenizes and builds `source`. The value is always present.
ParseOutcome<Document> parse_html(std::string_view source);

}  // namespace nolda::tree::build
