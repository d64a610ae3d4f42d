#include "nolda/session/types.hpp"

#include <utility>

#include "nolda/core/utf8.hpp"

namespace nolda::session::types {

std::vector<MarkTransition> reversed(const std::vector<MarkTransition>& marks) {
  std::vector<MarkTransition> out;
  out.reserve(marks.size());
  for (const MarkTransition& m : marks) out.push_back(MarkTransition{m.key, m.after, m.before});
  return out;
}

std::vector<BoardTransition> reversed(const std::vector<BoardTransition>& boards) {
  std::vector<BoardTransition> out;
  out.reserve(boards.size());
  for (const BoardTransition& b : boards) {
    out.push_back(BoardTransition{b.key, b.after, b.before});
  }
  return out;
}

PreparedWrite with_marks(PreparedWrite write, std::vector<MarkTransition> marks) {
  write.marks = std::move(marks);
  return write;
}

PreparedWrite with_boards(PreparedWrite write, std::vector<BoardTransition> boards) {
  write.boards = std::move(boards);
  return write;
}

namespace {

constexpr std::string_view kDefaultLabel = "Change";
constexpr std::size_t kMaxLabelChars = 80;

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The text as code points; an ill-formed byte reads as U+FFFD, so a label is always UTF-8.
std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const utf8::Decoded d = utf8::decode_at(text, at);
    out.push_back(d.code_point);
    at += d.length == 0 ? 1 : d.length;
  }
  return out;
}

void trim_end(std::vector<char32_t>& chars) {
  while (!chars.empty() && utf8::is_unicode_whitespace(chars.back())) chars.pop_back();
}

std::string encode(const std::vector<char32_t>& chars) {
  std::string out;
  for (char32_t c : chars) utf8::append_code_point(out, c);
  return out;
}

}  // namespace

std::string history_label(std::string_view words) {
  if (words.empty()) return std::string(kDefaultLabel);
  std::string_view line = words.substr(0, words.find('\n'));
  if (line.size() != words.size() && !line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }

  std::vector<char32_t> chars;
  for (char32_t c : decode(line)) {
    if (!is_control(c)) chars.push_back(c);
  }
  trim_end(chars);
  std::size_t lead = 0;
  while (lead < chars.size() && utf8::is_unicode_whitespace(chars[lead])) ++lead;
  chars.erase(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(lead));
  if (chars.empty()) return std::string(kDefaultLabel);

  if (chars.size() <= kMaxLabelChars) return encode(chars);
  chars.resize(kMaxLabelChars - 1);
  trim_end(chars);
  return encode(chars) + "\u2026";
}

Taken taken(const std::optional<HistoryEntry>& entry) {
  if (!entry) return Taken{std::string(kDefaultLabel), false, next_step()};
  return Taken{entry->label, entry->mergeable, entry->step};
}

std::optional<Utf8Error> check_utf8(std::string_view bytes) {
  const std::optional<std::size_t> at = utf8::first_invalid(bytes);
  if (!at) return std::nullopt;
  const std::optional<std::size_t> length = utf8::ill_formed_length(bytes, *at);
  if (!length) return Utf8Error{*at, std::nullopt};
  return Utf8Error{*at, static_cast<std::uint8_t>(*length)};
}

}  // namespace nolda::session::types
