#include "nolda/tree/tokenizer.hpp"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <utility>

#include "nolda/core/ascii.hpp"
#include "nolda/tree/optional_end_tags.hpp"

namespace nolda::tree::tokenizer {

namespace {

enum : std::uint8_t { kSpace = 1, kName = 2, kLetter = 4 };

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\f', '\r'}) t[c] |= kSpace;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kName | kLetter;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kName | kLetter;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kName;
  for (unsigned char c : {'-', '_', ':', '.'}) t[c] |= kName;
  return t;
}
constexpr std::array<std::uint8_t, 256> kClasses = make_classes();

inline bool has(char c, std::uint8_t cls) {
  return (kClasses[static_cast<unsigned char>(c)] & cls) != 0;
}

// Whether `c` may follow "<" to begin markup rather than text.
inline bool opens_markup(char c) { return c == '!' || c == '/' || has(c, kLetter); }

}  // namespace

bool is_space(char c) { return has(c, kSpace); }
bool is_name_char(char c) { return has(c, kName); }

const char* to_string(TokenKind kind) {
  switch (kind) {
    case TokenKind::Bom:
      return "Bom";
    case TokenKind::Doctype:
      return "Doctype";
    case TokenKind::Comment:
      return "Comment";
    case TokenKind::StartTagOpen:
      return "StartTagOpen";
    case TokenKind::EndTagOpen:
      return "EndTagOpen";
    case TokenKind::TagName:
      return "TagName";
    case TokenKind::TagSpace:
      return "TagSpace";
    case TokenKind::AttributeName:
      return "AttributeName";
    case TokenKind::Equals:
      return "Equals";
    case TokenKind::Quote:
      return "Quote";
    case TokenKind::AttributeValue:
      return "AttributeValue";
    case TokenKind::SelfClosingSlash:
      return "SelfClosingSlash";
    case TokenKind::TagClose:
      return "TagClose";
    case TokenKind::Text:
      return "Text";
    case TokenKind::RawText:
      return "RawText";
  }
  return "Text";
}

Tokenizer::Tokenizer(std::string_view source) : source_(source) {
  // Real pages average one token every 3 to 8 bytes; the list lives only while a page is
  // read, so a generous first guess is cheaper than growing.
  tokens_.reserve(source.size() / 4 + 16);
}

void Tokenizer::push(TokenKind kind, std::size_t start, std::size_t end) {
  if (end > text::span::kMaxOffset || start > end) return;
  tokens_.push_back(Token{static_cast<ByteOffset>(start), static_cast<ByteOffset>(end), kind});
}

void Tokenizer::error(std::string message, std::size_t at) {
  const std::size_t n = source_.size();
  const std::size_t start = at < n ? at : n;
  Span span = Span::empty_at(0);
  if (n <= text::span::kMaxOffset)
    span = Span{static_cast<ByteOffset>(start), static_cast<ByteOffset>(n)};
  diagnostics_.push_back(Diagnostic{std::move(message), std::nullopt, span, Severity::Error});
}

std::size_t Tokenizer::name_run(std::size_t from) const {
  std::size_t i = from;
  while (i < source_.size() && has(source_[i], kName)) ++i;
  return i;
}

std::size_t Tokenizer::space_run(std::size_t from) const {
  std::size_t i = from;
  while (i < source_.size() && has(source_[i], kSpace)) ++i;
  return i;
}

void Tokenizer::run() {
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
      if (next == '!') {
        if (s.compare(pos_, 4, "<!--") == 0) {
          comment();
        } else {
          declaration();
        }
        continue;
      }
      if (next == '/') {
        end_tag();
        continue;
      }
      if (has(next, kLetter)) {
        start_tag();
        continue;
      }
    }
    text();
  }
}

void Tokenizer::comment() {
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

void Tokenizer::declaration() {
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

void Tokenizer::text() {
  const char* data = source_.data();
  const std::size_t n = source_.size();
  std::size_t i = pos_;
  std::size_t end = n;
  while (i < n) {
    const void* hit = std::memchr(data + i, '<', n - i);
    if (hit == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    if (i > pos_ && i + 1 < n && opens_markup(data[i + 1])) {
      end = i;
      break;
    }
    ++i;
  }
  push(TokenKind::Text, pos_, end);
  pos_ = end;
}

void Tokenizer::end_tag() {
  push(TokenKind::EndTagOpen, pos_, pos_ + 2);
  pos_ += 2;
  const std::size_t name_end = name_run(pos_);
  if (name_end > pos_) {
    push(TokenKind::TagName, pos_, name_end);
    pos_ = name_end;
  }
  finish_tag();
}

void Tokenizer::start_tag() {
  push(TokenKind::StartTagOpen, pos_, pos_ + 1);
  ++pos_;
  const std::size_t name_start = pos_;
  const std::size_t name_end = name_run(pos_);
  push(TokenKind::TagName, name_start, name_end);
  pos_ = name_end;
  attributes();
  finish_tag();
  const std::string_view name = source_.substr(name_start, name_end - name_start);
  if (name.size() >= 5 && name.size() <= 8) {
    char lowered[8];
    for (std::size_t i = 0; i < name.size(); ++i) lowered[i] = ascii::lower(name[i]);
    const std::string_view low(lowered, name.size());
    if (tree::optional_end_tags::is_raw_text(low)) raw_text(low);
  }
}

void Tokenizer::attributes() {
  const std::string_view s = source_;
  const std::size_t n = s.size();
  while (pos_ < n) {
    const char c = s[pos_];
    if (has(c, kSpace)) {
      const std::size_t end = space_run(pos_);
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
      const std::size_t close = s.find(q, value_start);
      if (close == std::string_view::npos) {
        error("unterminated attribute value", value_start);
        if (n > value_start) push(TokenKind::AttributeValue, value_start, n);
        pos_ = n;
        return;
      }
      if (close > value_start) push(TokenKind::AttributeValue, value_start, close);
      push(TokenKind::Quote, close, close + 1);
      pos_ = close + 1;
      continue;
    }
    std::size_t end = pos_;
    while (end < n && !has(s[end], kSpace) && s[end] != '>') ++end;
    if (end > pos_) push(TokenKind::AttributeValue, pos_, end);
    pos_ = end;
  }
}

void Tokenizer::finish_tag() {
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

void Tokenizer::raw_text(std::string_view name) {
  // The end tag is "</" + name in any letter case, whatever follows the name.
  char needle_buf[10] = {'<', '/'};
  std::memcpy(needle_buf + 2, name.data(), name.size());
  const std::string_view needle(needle_buf, name.size() + 2);
  std::size_t end = ascii::find_ci(source_, needle, pos_);
  if (end == std::string_view::npos) end = source_.size();
  if (end > pos_) push(TokenKind::RawText, pos_, end);
  pos_ = end;
}

Tokens Tokenizer::finish() && { return Tokens{std::move(tokens_), std::move(diagnostics_), bom_}; }

std::optional<std::string> check_cover(const std::vector<Token>& tokens, std::size_t source_size) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.start != at) {
      return fmt::format("token {} ({}) starts at {}, expected {}", i, to_string(t.kind), t.start,
                         at);
    }
    if (t.end <= t.start) return fmt::format("token {} ({}) is empty", i, to_string(t.kind));
    at = t.end;
  }
  if (at != source_size) return fmt::format("tokens end at {} of {} bytes", at, source_size);
  return std::nullopt;
}

Tokens tokenize(std::string_view source) {
  Tokenizer t(source);
  t.run();
  return std::move(t).finish();
}

}  // namespace nolda::tree::tokenizer
