#include "nolda/tree/tokenizer.hpp"

#include <fmt/format.h>

#include <utility>

namespace nolda::tree::tokenizer {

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

Tokenizer::Tokenizer(std::string_view source) : scanner_(source, list_) {
  // Real pages average one token every 3 to 8 bytes; the list lives only while it is
  // looked at, so a generous first guess is cheaper than growing.
  list_.tokens.reserve(source.size() / 4 + 16);
}

Tokens Tokenizer::finish() && {
  const bool bom = scanner_.bom();
  return Tokens{std::move(list_.tokens), std::move(scanner_).take_diagnostics(), bom};
}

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
