// The first stage of the page reader: cuts an HTML source into a flat list of tokens, each a
// kind and a byte span, without decoding or copying anything.
//
// Contract:
// - Tokenizing never fails and never stops early: a malformed construct becomes a
//   diagnostic (severity Error, line absent, span from the problem to the end of the
//   source) and the reading goes on as the rules below say.
// - The tokens follow each other without gaps or overlaps: together they cover every byte
//   of the source, [0, size), in order. (A source of 4 GiB or more is the one exception:
//   a token whose offsets do not fit 32 bits is not recorded.)
//
// How the source is cut, at each position, first rule that applies:
// - "<!--" starts a comment through the first "-->" (searched from the "<" itself, so
//   "<!-->" is complete); "<!" any other declaration through the first ">".
// - "</" starts an end tag: "</", a name when one follows, then the tag's end.
// - "<" and an ASCII letter start a start tag: "<", name, attributes, the tag's end. The
//   content of `script`, `style`, `textarea` and `title` is one RawText token up to the
//   first "</" + name in any letter case.
// - Anything else is text up to the next "<" followed by "!", "/" or a letter.
// Names (of tags and attributes) are runs of ASCII letters, digits and "-", "_", ":", ".".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/text/charref.hpp"
#include "nolda/text/parse.hpp"
#include "nolda/text/span.hpp"

namespace nolda::tree::tokenizer {

// Character references are decoded on demand by readers; the tokenizer never does.
using text::charref::decode_entities;
using text::charref::decode_with_offsets;

enum class TokenKind : std::uint8_t {
  Bom = 0,                // EF BB BF at offset 0
  Doctype = 1,            // "<!" through the first ">" (doctypes, CDATA-like and other "<!")
  Comment = 2,            // "<!--" through "-->"
  StartTagOpen = 3,       // the "<" of a start tag
  EndTagOpen = 4,         // the "</" of an end tag
  TagName = 5,            // a tag name as written
  TagSpace = 6,           // whitespace inside a tag
  AttributeName = 7,      // an attribute name as written
  Equals = 8,             // the "=" after an attribute name
  Quote = 9,              // one opening or closing quote of an attribute value
  AttributeValue = 10,    // the value text without its quotes
  SelfClosingSlash = 11,  // the "/" before a tag's ">"
  TagClose = 12,          // the ">" that ends a tag
  Text = 13,              // character data between markup
  RawText = 14,           // the content of script, style, textarea, title
};

// The kind's name as written above ("StartTagOpen").
const char* to_string(TokenKind kind);

struct Token {
  ByteOffset start = 0;
  ByteOffset end = 0;
  TokenKind kind = TokenKind::Text;

  Span span() const { return Span{start, end}; }
  bool operator==(const Token&) const = default;
};

// What one run of the tokenizer hands over.
struct Tokens {
  std::vector<Token> tokens;
  std::vector<Diagnostic> diagnostics;
  bool bom = false;  // the source began with a UTF-8 byte-order mark
};

// The tokenizer's state over one source. The source must outlive the tokenizer; nothing
// of it is copied.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view source);

  // Reads from the current position to the end of the source.
  void run();

  // Records a diagnostic with `message` whose span runs from `at` (clamped to the source
  // length) to the end of the source; when an end does not fit 32 bits, empty at 0.
  void error(std::string message, std::size_t at);

  // Reads the end of a tag at the current position: whitespace, then ">" or "/>". The end
  // of the source simply leaves the tag open (no diagnostic); any other byte is reported as
  // "unterminated tag" and the rest of the source becomes one Text token.
  void finish_tag();

  std::size_t position() const { return pos_; }
  // Moves the read position (clamped to the source length); for reading pieces alone.
  void seek(std::size_t pos) { pos_ = pos < source_.size() ? pos : source_.size(); }

  const std::vector<Token>& tokens() const { return tokens_; }
  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
  bool bom() const { return bom_; }
  // Hands over the tokens, the diagnostics and the byte-order-mark note.
  Tokens finish() &&;

 private:
  void push(TokenKind kind, std::size_t start, std::size_t end);
  void comment();
  void declaration();
  void end_tag();
  void start_tag();
  void attributes();
  void raw_text(std::string_view name);
  void text();
  std::size_t name_run(std::size_t from) const;
  std::size_t space_run(std::size_t from) const;

  std::string_view source_;
  std::size_t pos_ = 0;
  std::vector<Token> tokens_;
  std::vector<Diagnostic> diagnostics_;
  bool bom_ = false;
};

// Tokenizes the whole source.
Tokens tokenize(std::string_view source);

// Checks that `tokens` are non-empty, contiguous, in order and cover [0, source_size):
// gives the first violation as a sentence, or nothing. For tests and fuzzing.
std::optional<std::string> check_cover(const std::vector<Token>& tokens, std::size_t source_size);

// Character classes shared with the tree builder.
bool is_space(char c);      // space, tab, line feed, form feed, carriage return
bool is_name_char(char c);  // ASCII letter or digit, "-", "_", ":", "."

}  // namespace nolda::tree::tokenizer
