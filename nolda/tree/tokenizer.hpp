// The first stage of the page reader: cuts an HTML source into tokens, each a kind and a
// byte span, without decoding or copying anything. The tree builder takes them one by one
// as they are cut (`Scanner`); `tokenize` collects them in a list for tools and tests.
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

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nolda/core/ascii.hpp"
#include "nolda/text/charref.hpp"
#include "nolda/text/parse.hpp"
#include "nolda/text/span.hpp"
#include "nolda/tree/optional_end_tags.hpp"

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

// Character classes shared with the tree builder.
namespace classes {
enum : std::uint8_t { kSpace = 1, kName = 2, kLetter = 4 };
constexpr std::array<std::uint8_t, 256> make() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\f', '\r'}) t[c] |= kSpace;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kName | kLetter;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kName | kLetter;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kName;
  for (unsigned char c : {'-', '_', ':', '.'}) t[c] |= kName;
  return t;
}
inline constexpr std::array<std::uint8_t, 256> kTable = make();
constexpr bool has(char c, std::uint8_t cls) {
  return (kTable[static_cast<unsigned char>(c)] & cls) != 0;
}
}  // namespace classes

// space, tab, line feed, form feed, carriage return
constexpr bool is_space(char c) { return classes::has(c, classes::kSpace); }
// ASCII letter or digit, "-", "_", ":", "."
constexpr bool is_name_char(char c) { return classes::has(c, classes::kName); }

// The tokenizer's reading over one source, handing each token to a sink as it is cut: the
// tree builder takes them one by one (no token list is kept while a page is read), and
// `Tokenizer` collects them. A sink has `void token(TokenKind, ByteOffset start, ByteOffset
// end)`. The source must outlive the scanner; nothing of it is copied.
template <class Sink>
class Scanner {
 public:
  Scanner(std::string_view source, Sink& sink) : source_(source), sink_(sink) {}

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

  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
  std::vector<Diagnostic> take_diagnostics() && { return std::move(diagnostics_); }
  bool bom() const { return bom_; }

 private:
  void push(TokenKind kind, std::size_t start, std::size_t end) {
    if (end > text::span::kMaxOffset || start > end) return;
    sink_.token(kind, static_cast<ByteOffset>(start), static_cast<ByteOffset>(end));
  }
  void comment();
  void declaration();
  void end_tag();
  void start_tag();
  void attributes();
  void raw_text(std::string_view name);
  void text();
  std::size_t name_run(std::size_t from) const {
    const char* data = source_.data();
    const std::size_t n = source_.size();
    std::size_t i = from;
    while (i < n && is_name_char(data[i])) ++i;
    return i;
  }
  std::size_t space_run(std::size_t from) const {
    const char* data = source_.data();
    const std::size_t n = source_.size();
    std::size_t i = from;
    while (i < n && is_space(data[i])) ++i;
    return i;
  }

  std::string_view source_;
  Sink& sink_;
  std::size_t pos_ = 0;
  std::vector<Diagnostic> diagnostics_;
  bool bom_ = false;
};

// Collects tokens in a list.
struct TokenList {
  std::vector<Token> tokens;
  void token(TokenKind kind, ByteOffset start, ByteOffset end) {
    tokens.push_back(Token{start, end, kind});
  }
};

// The tokenizer's state over one source, collecting the token list. The source must
// outlive the tokenizer; nothing of it is copied.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view source);
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // Reads from the current position to the end of the source.
  void run() { scanner_.run(); }
  // As `Scanner::error`.
  void error(std::string message, std::size_t at) { scanner_.error(std::move(message), at); }
  // As `Scanner::finish_tag`.
  void finish_tag() { scanner_.finish_tag(); }

  std::size_t position() const { return scanner_.position(); }
  // Moves the read position (clamped to the source length); for reading pieces alone.
  void seek(std::size_t pos) { scanner_.seek(pos); }

  const std::vector<Token>& tokens() const { return list_.tokens; }
  const std::vector<Diagnostic>& diagnostics() const { return scanner_.diagnostics(); }
  bool bom() const { return scanner_.bom(); }
  // Hands over the tokens, the diagnostics and the byte-order-mark note.
  Tokens finish() &&;

 private:
  TokenList list_;
  Scanner<TokenList> scanner_;
};

// Tokenizes the whole source.
Tokens tokenize(std::string_view source);

// Checks that `tokens` are non-empty, contiguous, in order and cover [0, source_size):
// gives the first violation as a sentence, or nothing. For tests and fuzzing.
std::optional<std::string> check_cover(const std::vector<Token>& tokens, std::size_t source_size);

// The scanner's reading, defined here so that each sink's calls are inlined.

template <class Sink>
void Scanner<Sink>::error(std::string message, std::size_t at) {
  const std::size_t n = source_.size();
  const std::size_t start = at < n ? at : n;
  Span span = Span::empty_at(0);
  if (n <= text::span::kMaxOffset)
    span = Span{static_cast<ByteOffset>(start), static_cast<ByteOffset>(n)};
  diagnostics_.push_back(Diagnostic{std::move(message), std::nullopt, span, Severity::Error});
}

template <class Sink>
void Scanner<Sink>::run() {
  const std::string_view s = source_;
  const std::size_t n = s.size();
  if (pos_ == 0 && n >= 3 && s[0] == '\xEF' && s[1] == '\xBB' && s[2] == '\xBF') {
    push(TokenKind::Bom, 0, 3);
    bom_ = true;
    pos_ = 3;
  }
  while (pos_ < n) {
    if (s[pos_] == '<' && pos_ + 1 < n) {
      const char next = s[pos_ + 1];
      if (classes::has(next, classes::kLetter)) {
        start_tag();
        continue;
      }
      if (next == '/') {
        end_tag();
        continue;
      }
      if (next == '!') {
        if (s.compare(pos_, 4, "<!--") == 0) {
          comment();
        } else {
          declaration();
        }
        continue;
      }
    }
    text();
  }
}

template <class Sink>
void Scanner<Sink>::comment() {
  const std::size_t close = source_.find("-->", pos_);
  if (close == std::string_view::npos) {
    error("unterminated comment", pos_);
    push(TokenKind::Comment, pos_, source_.size());
    pos_ = source_.size();
    return;
  }
  push(TokenKind::Comment, pos_, close + 3);
  pos_ = close + 3;
}

template <class Sink>
void Scanner<Sink>::declaration() {
  const std::size_t close = source_.find('>', pos_);
  if (close == std::string_view::npos) {
    error("unterminated doctype", pos_);
    push(TokenKind::Doctype, pos_, source_.size());
    pos_ = source_.size();
    return;
  }
  push(TokenKind::Doctype, pos_, close + 1);
  pos_ = close + 1;
}

template <class Sink>
void Scanner<Sink>::text() {
  // Text runs to the next "<" that opens markup ("!", "/" or a letter after it).
  const char* data = source_.data();
  const std::size_t n = source_.size();
  std::size_t i = pos_;
  std::size_t end = n;
  while (i < n) {
    const void* hit = std::memchr(data + i, '<', n - i);
    if (hit == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    if (i > pos_ && i + 1 < n) {
      const char c = data[i + 1];
      if (c == '!' || c == '/' || classes::has(c, classes::kLetter)) {
        end = i;
        break;
      }
    }
    ++i;
  }
  push(TokenKind::Text, pos_, end);
  pos_ = end;
}

template <class Sink>
void Scanner<Sink>::end_tag() {
  push(TokenKind::EndTagOpen, pos_, pos_ + 2);
  pos_ += 2;
  const std::size_t name_end = name_run(pos_);
  if (name_end > pos_) {
    push(TokenKind::TagName, pos_, name_end);
    pos_ = name_end;
  }
  finish_tag();
}

template <class Sink>
void Scanner<Sink>::start_tag() {
  push(TokenKind::StartTagOpen, pos_, pos_ + 1);
  ++pos_;
  const std::size_t name_start = pos_;
  const std::size_t name_end = name_run(pos_);
  push(TokenKind::TagName, name_start, name_end);
  pos_ = name_end;
  attributes();
  finish_tag();
  const std::size_t length = name_end - name_start;
  if (length >= 5 && length <= 8) {
    char lowered[8];
    for (std::size_t i = 0; i < length; ++i) lowered[i] = ascii::lower(source_[name_start + i]);
    const std::string_view low(lowered, length);
    if (tree::optional_end_tags::is_raw_text(low)) raw_text(low);
  }
}

template <class Sink>
void Scanner<Sink>::attributes() {
  const std::string_view s = source_;
  const std::size_t n = s.size();
  while (pos_ < n) {
    const char c = s[pos_];
    if (is_space(c)) {
      const std::size_t end = space_run(pos_ + 1);
      push(TokenKind::TagSpace, pos_, end);
      pos_ = end;
      continue;
    }
    if (c == '/' || c == '>') return;
    const std::size_t name_end = name_run(pos_);
    if (name_end == pos_) {
      error("unexpected character in tag", pos_);
      push(TokenKind::Text, pos_, n);
      pos_ = n;
      return;
    }
    push(TokenKind::AttributeName, pos_, name_end);
    pos_ = name_end;
    std::size_t after = space_run(pos_);
    if (after > pos_) push(TokenKind::TagSpace, pos_, after);
    pos_ = after;
    if (pos_ >= n || s[pos_] != '=') continue;

    push(TokenKind::Equals, pos_, pos_ + 1);
    ++pos_;
    after = space_run(pos_);
    if (after > pos_) push(TokenKind::TagSpace, pos_, after);
    pos_ = after;
    if (pos_ >= n) {
      error("tag ends after `=`", n);
      return;
    }
    const char q = s[pos_];
    if (q == '"' || q == '\'') {
      push(TokenKind::Quote, pos_, pos_ + 1);
      const std::size_t value_start = pos_ + 1;
      const void* hit = std::memchr(s.data() + value_start, q, n - value_start);
      if (hit == nullptr) {
        error("unterminated attribute value", value_start);
        if (n > value_start) push(TokenKind::AttributeValue, value_start, n);
        pos_ = n;
        return;
      }
      const std::size_t close = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
      if (close > value_start) push(TokenKind::AttributeValue, value_start, close);
      push(TokenKind::Quote, close, close + 1);
      pos_ = close + 1;
      continue;
    }
    std::size_t end = pos_;
    while (end < n && !is_space(s[end]) && s[end] != '>') ++end;
    if (end > pos_) push(TokenKind::AttributeValue, pos_, end);
    pos_ = end;
  }
}

template <class Sink>
void Scanner<Sink>::finish_tag() {
  const std::string_view s = source_;
  const std::size_t n = s.size();
  const std::size_t after = space_run(pos_);
  if (after > pos_) push(TokenKind::TagSpace, pos_, after);
  pos_ = after;
  if (pos_ >= n) return;
  if (s[pos_] == '>') {
    push(TokenKind::TagClose, pos_, pos_ + 1);
    ++pos_;
    return;
  }
  if (s[pos_] == '/') {
    push(TokenKind::SelfClosingSlash, pos_, pos_ + 1);
    ++pos_;
    if (pos_ >= n) return;
    if (s[pos_] == '>') {
      push(TokenKind::TagClose, pos_, pos_ + 1);
      ++pos_;
      return;
    }
  }
  error("unterminated tag", pos_);
  push(TokenKind::Text, pos_, n);
  pos_ = n;
}

template <class Sink>
void Scanner<Sink>::raw_text(std::string_view name) {
  // The end tag is "</" + name in any letter case, whatever follows the name.
  char needle_buf[10] = {'<', '/'};
  std::memcpy(needle_buf + 2, name.data(), name.size());
  const std::string_view needle(needle_buf, name.size() + 2);
  std::size_t end = ascii::find_ci(source_, needle, pos_);
  if (end == std::string_view::npos) end = source_.size();
  if (end > pos_) push(TokenKind::RawText, pos_, end);
  pos_ = end;
}

}  // namespace nolda::tree::tokenizer
