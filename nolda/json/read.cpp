#include "nolda/json/read.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/json/bytes.hpp"
#include "nolda/json/parser.hpp"

namespace nolda::json {

std::string ReadError::to_string() const {
  if (line == 0) return reason;
  return fmt::format("{} at line {} column {}", reason, line, column);
}

Position position_of_index(std::string_view text, std::size_t index) {
  index = std::min(index, text.size());
  std::string_view before = text.substr(0, index);
  std::size_t last = before.rfind('\n');
  std::size_t start_of_line = last == std::string_view::npos ? 0 : last + 1;
  std::size_t lines = static_cast<std::size_t>(std::count(
      before.begin(), before.begin() + static_cast<std::ptrdiff_t>(start_of_line), '\n'));
  return Position{1 + lines, index - start_of_line};
}

Result<Value, ReadError> parse(std::string_view text) {
  if (auto refused = detail::refuse_long_text(text)) return fail(std::move(*refused));
  detail::Failure failure;
  detail::Parser parser(text, failure);
  Value value;
  if (!parser.parse_value(value)) return fail(detail::to_read_error(failure, text));
  if (parser.peek_ws() >= 0) {
    parser.peek_error(detail::Code::TrailingCharacters);
    return fail(detail::to_read_error(failure, text));
  }
  return value;
}

namespace detail {

namespace {

using bytes::kHigh;
using bytes::load8;
using bytes::special_bytes;

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

// An integer without fraction or exponent that fits 64 bits, typed: unsigned when
// positive, signed when negative, a float for `-0` and below the i64 range.
void set_integer(bool positive, std::uint64_t significand, Number& out) {
  if (positive) {
    out.kind = Kind::U64;
    out.u = significand;
  } else if (significand == 0 || significand > (std::uint64_t{1} << 63)) {
    out.kind = Kind::F64;
    out.f = -static_cast<double>(significand);
  } else {
    out.kind = Kind::I64;
    out.i = static_cast<std::int64_t>(0 - significand);
  }
}

// The decimal order of magnitude of a number written without its sign, its exponent
// included (`0.05e3` is 5e1: 1), or nothing when all its digits are zeros.
std::optional<std::int64_t> decimal_order(const char* q, const char* end) {
  std::int64_t order = 0;
  std::int64_t int_digits = 0;
  bool found = false;
  std::int64_t frac_pos = 0;
  bool in_fraction = false;
  std::int64_t exp10 = 0;
  for (; q < end; ++q) {
    char ch = *q;
    if (ch == '.') {
      in_fraction = true;
      continue;
    }
    if (ch == 'e' || ch == 'E') {
      std::from_chars(q + 1 + (q[1] == '+' ? 1 : 0), end, exp10);
      break;
    }
    if (in_fraction) ++frac_pos;
    if (!found && ch != '0') {
      found = true;
      order = in_fraction ? -frac_pos : 0;
    }
    if (!in_fraction && found) ++int_digits;
  }
  if (!found) return std::nullopt;
  if (order == 0) order = int_digits - 1;
  return order + exp10;
}

// The double that the number text from `start` to `end` stands for, when it has a fraction,
// an exponent or more digits than 64 bits hold. One too large for a double fails, one too
// small is zero.
Result<double, Code> float_value(const char* start, const char* end, bool positive) {
  double value = 0;
  auto [ptr, ec] = std::from_chars(start, end, value);
  if (ec == std::errc::result_out_of_range || (ec == std::errc() && std::isinf(value))) {
    const std::optional<std::int64_t> order = decimal_order(positive ? start : start + 1, end);
    if (order && *order > 0) return fail(Code::NumberOutOfRange);
    return positive ? 0.0 : -0.0;
  }
  if (ec != std::errc()) return fail(Code::InvalidNumber);
  return value;
}

tape::Tag number_tag(Kind kind) {
  switch (kind) {
    case Kind::U64:
      return tape::Tag::U64;
    case Kind::I64:
      return tape::Tag::I64;
    default:
      return tape::Tag::F64;
  }
}

}  // namespace

const char* reason(Code code) {
  switch (code) {
    case Code::EofWhileParsingList:
      return "EOF while parsing a list";
    case Code::EofWhileParsingObject:
      return "EOF while parsing an object";
    case Code::EofWhileParsingString:
      return "EOF while parsing a string";
    case Code::EofWhileParsingValue:
      return "EOF while parsing a value";
    case Code::ExpectedColon:
      return "expected `:`";
    case Code::ExpectedListCommaOrEnd:
      return "expected `,` or `]`";
    case Code::ExpectedObjectCommaOrEnd:
      return "expected `,` or `}`";
    case Code::ExpectedSomeIdent:
      return "expected ident";
    case Code::ExpectedSomeValue:
      return "expected value";
    case Code::InvalidEscape:
      return "invalid escape";
    case Code::InvalidNumber:
      return "invalid number";
    case Code::NumberOutOfRange:
      return "number out of range";
    case Code::InvalidUnicodeCodePoint:
      return "invalid unicode code point";
    case Code::ControlCharacterWhileParsingString:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case Code::KeyMustBeAString:
      return "key must be a string";
    case Code::LoneLeadingSurrogateInHexEscape:
      return "lone leading surrogate in hex escape";
    case Code::TrailingComma:
      return "trailing comma";
    case Code::TrailingCharacters:
      return "trailing characters";
    case Code::UnexpectedEndOfHexEscape:
      return "unexpected end of hex escape";
    case Code::RecursionLimitExceeded:
      return "recursion limit exceeded";
  }
  return "expected value";
}

std::optional<ReadError> refuse_long_text(std::string_view text) {
  if (text.size() <= tape::kTextLimit) return std::nullopt;
  return ReadError{"JSON text longer than 256 MiB"};
}

Number number_at(const tape::Tape& t, std::uint32_t at) {
  const std::uint32_t word = t.words[at];
  const char* p = t.text.data() + tape::offset_of(word);
  const char* end = t.text.data() + t.text.size();
  // Integers were checked to fit their kind when the document was read.
  const auto digits = [&] {
    std::uint64_t value = 0;
    for (; p < end && is_digit(*p); ++p) value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    return value;
  };
  Number n;
  switch (tape::tag_of(word)) {
    case tape::Tag::U64:
      n.kind = Kind::U64;
      n.u = digits();
      return n;
    case tape::Tag::I64:
      n.kind = Kind::I64;
      ++p;
      n.i = static_cast<std::int64_t>(0 - digits());
      return n;
    default: {
      // Floats take the reader's own steps again; the text was read once already, so
      // they cannot fail.
      Failure failure;
      Parser parser(t.text.substr(tape::offset_of(word)), failure);
      const bool positive = parser.peek() != '-';
      if (!positive) parser.eat();
      parser.parse_number(positive, n);
      return n;
    }
  }
}

ReadError to_read_error(const Failure& failure, std::string_view text) {
  ReadError e;
  e.reason = failure.reason;
  if (failure.positioned) {
    Position p = position_of_index(text, failure.index);
    e.line = p.line;
    e.column = p.column;
  }
  return e;
}

bool Parser::fail_at(std::string why, std::size_t at) {
  if (!failure_.failed) {
    failure_.failed = true;
    failure_.reason = std::move(why);
    failure_.positioned = true;
    failure_.index = at;
  }
  return false;
}

bool Parser::fail_unpositioned(std::string why) {
  if (!failure_.failed) {
    failure_.failed = true;
    failure_.reason = std::move(why);
    failure_.positioned = false;
  }
  return false;
}

void Parser::fix_position() {
  if (failure_.failed && !failure_.positioned) {
    failure_.positioned = true;
    failure_.index = index();
  }
}

bool Parser::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (p_ == end_) return error(Code::EofWhileParsingValue);
    char c = *p_++;
    if (c != expected) return error(Code::ExpectedSomeIdent);
  }
  return true;
}

bool Parser::parse_number(bool positive, Number& out) {
  const char* start = positive ? p_ : p_ - 1;
  Significand digits;
  if (!parse_integer_part(digits)) return false;
  bool is_float = digits.past_u64;
  if (p_ < end_ && *p_ == '.') {
    is_float = true;
    if (!parse_fraction(digits)) return false;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    is_float = true;
    bool vanishes = false;
    if (!parse_exponent(digits.nonzero, vanishes)) return false;
    if (vanishes) {
      out.kind = Kind::F64;
      out.f = positive ? 0.0 : -0.0;
      return true;
    }
  }
  if (!is_float) {
    set_integer(positive, digits.value, out);
    return true;
  }
  const Result<double, Code> value = float_value(start, p_, positive);
  if (!value) return error(value.error());
  out.kind = Kind::F64;
  out.f = *value;
  return true;
}

bool Parser::parse_integer_part(Significand& out) {
  if (p_ == end_) return error(Code::EofWhileParsingValue);
  const int c = static_cast<unsigned char>(*p_++);
  if (c == '0') {
    if (is_digit(peek())) return peek_error(Code::InvalidNumber);
    return true;
  }
  if (c < '1' || c > '9') return error(Code::InvalidNumber);
  out.value = static_cast<std::uint64_t>(c - '0');
  out.nonzero = true;
  while (p_ < end_ && is_digit(*p_)) {
    auto d = static_cast<std::uint64_t>(*p_ - '0');
    if (!out.past_u64) {
      if (out.value > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
        out.past_u64 = true;
      else
        out.value = out.value * 10 + d;
    }
    ++p_;
  }
  return true;
}

bool Parser::parse_fraction(Significand& digits) {
  ++p_;
  const char* first = p_;
  while (p_ < end_ && is_digit(*p_)) {
    if (*p_ != '0') digits.nonzero = true;
    ++p_;
  }
  if (p_ == first)
    return p_ < end_ ? peek_error(Code::InvalidNumber) : peek_error(Code::EofWhileParsingValue);
  return true;
}

bool Parser::parse_exponent(bool nonzero, bool& vanishes) {
  ++p_;
  bool positive_exp = true;
  if (p_ < end_ && (*p_ == '+' || *p_ == '-')) {
    positive_exp = *p_ == '+';
    ++p_;
  }
  if (p_ == end_) return error(Code::EofWhileParsingValue);
  const int c = static_cast<unsigned char>(*p_++);
  if (!is_digit(c)) return error(Code::InvalidNumber);
  std::int32_t exp = c - '0';
  while (p_ < end_ && is_digit(*p_)) {
    std::int32_t d = *p_ - '0';
    ++p_;
    if (exp > (std::numeric_limits<std::int32_t>::max() - d) / 10) {
      // An exponent past 32 bits: infinite for a non-zero number grown by it,
      // zero otherwise.
      if (nonzero && positive_exp) return error(Code::NumberOutOfRange);
      while (p_ < end_ && is_digit(*p_)) ++p_;
      vanishes = true;
      return true;
    }
    exp = exp * 10 + d;
  }
  return true;
}

bool Parser::decode_hex(std::uint32_t& out) {
  if (end_ - p_ < 4) {
    p_ = end_;
    return error(Code::EofWhileParsingString);
  }
  std::uint32_t n = 0;
  for (int k = 0; k < 4; ++k) {
    int v = ascii::hex_value(*p_);
    ++p_;
    if (v < 0) return error(Code::InvalidEscape);
    n = (n << 4) | static_cast<std::uint32_t>(v);
  }
  out = n;
  return true;
}

bool Parser::parse_escape(std::string& scratch) {
  if (p_ == end_) return error(Code::EofWhileParsingString);
  char c = *p_++;
  switch (c) {
    case '"':
      scratch.push_back('"');
      return true;
    case '\\':
      scratch.push_back('\\');
      return true;
    case '/':
      scratch.push_back('/');
      return true;
    case 'b':
      scratch.push_back('\b');
      return true;
    case 'f':
      scratch.push_back('\f');
      return true;
    case 'n':
      scratch.push_back('\n');
      return true;
    case 'r':
      scratch.push_back('\r');
      return true;
    case 't':
      scratch.push_back('\t');
      return true;
    case 'u': {
      std::uint32_t n1;
      if (!decode_hex(n1)) return false;
      if (n1 >= 0xDC00 && n1 <= 0xDFFF) return error(Code::LoneLeadingSurrogateInHexEscape);
      if (n1 >= 0xD800 && n1 <= 0xDBFF) {
        if (p_ == end_) return error(Code::EofWhileParsingString);
        if (*p_++ != '\\') return error(Code::UnexpectedEndOfHexEscape);
        if (p_ == end_) return error(Code::EofWhileParsingString);
        if (*p_++ != 'u') return error(Code::UnexpectedEndOfHexEscape);
        std::uint32_t n2;
        if (!decode_hex(n2)) return false;
        if (n2 < 0xDC00 || n2 > 0xDFFF) return error(Code::LoneLeadingSurrogateInHexEscape);
        utf8::append_code_point(scratch, (((n1 - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
        return true;
      }
      utf8::append_code_point(scratch, n1);
      return true;
    }
    default:
      return error(Code::InvalidEscape);
  }
}

bool Parser::parse_string(std::string& scratch, std::string_view& out) {
  const char* start = p_;
  bool copied = false;
  std::uint64_t high = 0;
  scratch.clear();
  for (;;) {
    bool found = false;
    while (end_ - p_ >= 8) {
      std::uint64_t w = load8(p_);
      std::uint64_t m = special_bytes(w);
      if (m != 0) {
        unsigned k = static_cast<unsigned>(__builtin_ctzll(m)) / 8;
        high |= w & kHigh & ((std::uint64_t{1} << (8 * k)) - 1);
        p_ += k;
        found = true;
        break;
      }
      high |= w & kHigh;
      p_ += 8;
    }
    if (!found) {
      while (p_ < end_) {
        auto c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20) {
          found = true;
          break;
        }
        high |= c & 0x80;
        ++p_;
      }
      if (!found) return error(Code::EofWhileParsingString);
    }
    auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      if (!copied) {
        out = std::string_view(start, static_cast<std::size_t>(p_ - start));
      } else {
        scratch.append(start, static_cast<std::size_t>(p_ - start));
        out = scratch;
      }
      ++p_;
      if (high != 0 && !utf8::is_valid(out)) return error(Code::InvalidUnicodeCodePoint);
      return true;
    }
    if (c == '\\') {
      scratch.append(start, static_cast<std::size_t>(p_ - start));
      copied = true;
      ++p_;
      if (!parse_escape(scratch)) return false;
      start = p_;
      continue;
    }
    ++p_;
    return error(Code::ControlCharacterWhileParsingString);
  }
}

bool Parser::read_value(tape::Tape& t) {
  // The arrays and objects open around the value being read, innermost last; an
  // object's entry has the key of its member being read.
  struct Open {
    std::uint32_t header;
    bool object;
    std::uint32_t key;
    ObjectKeys keys;
  };
  Open open[kDepthBudget];
  int opened = 0;
  for (;;) {
    // A value, whitespace first.
    int c = peek_ws();
    if (c < 0) return peek_error(Code::EofWhileParsingValue);
    const std::size_t at = index();
    switch (c) {
      case 'n':
        if (!read_literal("null", tape::Tag::Null, t)) return false;
        break;
      case 't':
        if (!read_literal("true", tape::Tag::True, t)) return false;
        break;
      case 'f':
        if (!read_literal("false", tape::Tag::False, t)) return false;
        break;
      case '"': {
        eat();
        std::string_view s;
        if (!parse_string(scratch_, s)) return false;
        push_string(t, at, s);
        break;
      }
      case '[': {
        if (!enter()) return false;
        eat();
        c = peek_ws();
        if (c == ']') {
          eat();
          leave();
          t.words.push_back(tape::head(tape::Tag::EmptyArray, at));
          break;
        }
        if (c < 0) return peek_error(Code::EofWhileParsingList);
        open[opened++] = Open{static_cast<std::uint32_t>(t.words.size()), false, 0, {}};
        t.words.push_back(tape::head(tape::Tag::Array, at));
        t.words.push_back(0);
        continue;  // to the first element
      }
      case '{': {
        if (!enter()) return false;
        eat();
        c = peek_ws();
        if (c == '}') {
          eat();
          leave();
          t.words.push_back(tape::head(tape::Tag::EmptyObject, at));
          break;
        }
        if (c < 0) return peek_error(Code::EofWhileParsingObject);
        if (c != '"') return peek_error(Code::KeyMustBeAString);
        const auto header = static_cast<std::uint32_t>(t.words.size());
        Open& o = open[opened++];
        o = Open{header, true, 0, ObjectKeys{header, gathered_.size()}};
        t.words.push_back(tape::head(tape::Tag::Object, at));
        t.words.push_back(0);
        if (!read_key(t, o.key)) return false;
        continue;  // to the first member's value
      }
      default:
        if (c == '-' || is_digit(c)) {
          if (!read_number(t, at)) return false;
          break;
        }
        return peek_error(Code::ExpectedSomeValue);
    }

    // After a value: close the containers that end here, then on to the next value.
    for (;;) {
      if (opened == 0) return true;
      Open& o = open[opened - 1];
      if (!o.object) {
        c = peek_ws();
        if (c == ']') {
          eat();
          leave();
          t.words[o.header + 1] = static_cast<std::uint32_t>(t.words.size());
          --opened;
          continue;
        }
        if (c != ',')
          return peek_error(c < 0 ? Code::EofWhileParsingList : Code::ExpectedListCommaOrEnd);
        eat();
        c = peek_ws();
        if (c == ']') return peek_error(Code::TrailingComma);
        if (c < 0) return peek_error(Code::EofWhileParsingValue);
        break;
      }
      if (!t.keeps_repeated) settle_key(t, o.keys, o.key);
      c = peek_ws();
      if (c == '}') {
        eat();
        leave();
        gathered_.resize(o.keys.base);
        t.words[o.header + 1] = static_cast<std::uint32_t>(t.words.size()) |
                                (o.keys.index != nullptr ? tape::kIndexed : 0);
        --opened;
        continue;
      }
      if (c != ',')
        return peek_error(c < 0 ? Code::EofWhileParsingObject : Code::ExpectedObjectCommaOrEnd);
      eat();
      c = peek_ws();
      if (c != '"') {
        if (c == '}') return peek_error(Code::TrailingComma);
        if (c < 0) return peek_error(Code::EofWhileParsingValue);
        return peek_error(Code::KeyMustBeAString);
      }
      if (!read_key(t, o.key)) return false;
      break;
    }
  }
}

bool Parser::read_literal(std::string_view word, tape::Tag tag, tape::Tape& t) {
  const std::size_t at = index();
  if (static_cast<std::size_t>(end_ - p_) >= word.size() &&
      std::memcmp(p_, word.data(), word.size()) == 0) {
    p_ += word.size();
  } else {
    eat();
    if (!parse_ident(word.substr(1))) return false;
  }
  t.words.push_back(tape::head(tag, at));
  return true;
}

bool Parser::read_number(tape::Tape& t, std::size_t at) {
  // Most numbers are short: their kind is plain from their digits, and a float whose
  // magnitude stays far below a double's largest is read only when asked for. Anything
  // else (and every failure) takes the reader's full steps from the start again.
  const char* p = p_;
  const bool positive = *p != '-';
  if (!positive) ++p;
  const char* digits = p;
  while (p < end_ && is_digit(*p)) ++p;
  const std::ptrdiff_t n = p - digits;
  bool plain = n > 0 && n <= 18 && (*digits != '0' || n == 1);
  bool is_float = false;
  if (plain && p < end_ && *p == '.') {
    const char* fraction = ++p;
    while (p < end_ && is_digit(*p)) ++p;
    plain = p > fraction;
    is_float = true;
  }
  if (plain && p < end_ && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool grows = p == end_ || *p != '-';
    if (p < end_ && (*p == '+' || *p == '-')) ++p;
    const char* exponent = p;
    std::ptrdiff_t e = 0;
    while (p < end_ && is_digit(*p) && p - exponent < 4) e = e * 10 + (*p++ - '0');
    plain = p > exponent && (p == end_ || !is_digit(*p)) && (!grows || n + e <= 300);
    is_float = true;
  }
  if (plain && !is_float && !positive && n == 1 && *digits == '0') plain = false;  // -0
  if (plain) {
    p_ = p;
    const tape::Tag tag = is_float ? tape::Tag::F64 : positive ? tape::Tag::U64 : tape::Tag::I64;
    t.words.push_back(tape::head(tag, at));
    return true;
  }
  if (!positive) eat();
  Number number;
  if (!parse_number(positive, number)) return false;
  t.words.push_back(tape::head(number_tag(number.kind), at));
  return true;
}

bool Parser::read_key(tape::Tape& t, std::uint32_t& key) {
  const std::size_t at = index();
  eat();
  std::string_view s;
  if (!parse_string(scratch_, s)) return false;
  key = static_cast<std::uint32_t>(t.words.size());
  push_string(t, at, s);
  return parse_object_colon();
}

void Parser::push_string(tape::Tape& t, std::size_t at, std::string_view s) const {
  const auto length = static_cast<std::uint32_t>(s.size());
  if (s.data() >= begin_ && s.data() <= end_) {
    t.words.push_back(tape::head(tape::Tag::String, at));
    t.words.push_back(length);
    return;
  }
  t.words.push_back(tape::head(tape::Tag::EscapedString, at));
  t.words.push_back(length);
  std::memcpy(t.words.append(tape::words_for(length)), s.data(), s.size());
}

namespace {

// Puts `key` into the open-addressed `slots` (a power of two in size).
void index_key(std::vector<std::uint32_t>& slots, std::uint64_t hash, std::uint32_t key) {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    if (slots[s] == 0) {
      slots[s] = key;
      return;
    }
  }
}

// Slots for `keys` keys: at least twice as many.
std::size_t slot_count(std::size_t keys) {
  std::size_t n = 16;
  while (n < keys * 2) n *= 2;
  return n;
}

}  // namespace

std::uint64_t Parser::key_head(const tape::Tape& t, std::string_view name) const {
  // The key was read before its value, so eight bytes from its start can usually be
  // loaded whole (from the text, or from the words of a decoded key), which spares the
  // stall of a load just after a narrower store.
  const char* limit = name.data() >= begin_ && name.data() <= end_
                          ? end_
                          : reinterpret_cast<const char*>(t.words.data() + t.words.size());
  std::uint64_t head = 0;
  if (limit - name.data() >= 8) {
    head = load8(name.data());
    if (name.size() < 8) head &= (std::uint64_t{1} << (8 * name.size())) - 1;
  } else {
    std::memcpy(&head, name.data(), std::min<std::size_t>(name.size(), 8));
  }
  return head;
}

void Parser::settle_key(tape::Tape& t, ObjectKeys& keys, std::uint32_t key) {
  const std::string_view name = tape::string_at(t, key);
  std::uint32_t earlier = 0;
  if (keys.index == nullptr) {
    // A handful of keys are told apart by their length and first eight bytes (which is
    // all of most keys), and a bit each in a mask finds most new keys without a look.
    GatheredKey gathered{key_head(t, name), static_cast<std::uint32_t>(name.size()), key};
    const std::uint64_t bit = std::uint64_t{1}
                              << (((gathered.head ^ name.size()) * 0x9E3779B97F4A7C15ull) >> 58);
    if ((keys.seen & bit) != 0) {
      for (std::size_t i = keys.base; i < gathered_.size(); ++i) {
        const GatheredKey& g = gathered_[i];
        if (g.head == gathered.head && g.size == gathered.size &&
            (g.size <= 8 || tape::string_at(t, g.word) == name)) {
          earlier = g.word;
          break;
        }
      }
    }
    if (earlier == 0) {
      keys.seen |= bit;
      gathered_.push_back(gathered);
      const std::size_t count = gathered_.size() - keys.base;
      if (count > tape::kIndexThreshold) {
        keys.index = &t.indexes[keys.object];
        keys.index->assign(slot_count(count), 0);
        keys.indexed = count;
        for (std::size_t i = keys.base; i < gathered_.size(); ++i) {
          const std::uint32_t word = gathered_[i].word;
          index_key(*keys.index, hash_bytes(tape::string_at(t, word)), word);
        }
        gathered_.resize(keys.base);
      }
      return;
    }
  } else {
    const std::uint64_t hash = hash_bytes(name);
    std::vector<std::uint32_t>& slots = *keys.index;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      if (slots[s] == 0) break;
      if (tape::string_at(t, slots[s]) == name) {
        earlier = slots[s];
        break;
      }
    }
    if (earlier == 0) {
      index_key(slots, hash, key);
      if (++keys.indexed * 2 > slots.size()) {
        std::vector<std::uint32_t> grown(slots.size() * 2, 0);
        for (std::uint32_t k : slots)
          if (k != 0) index_key(grown, hash_bytes(tape::string_at(t, k)), k);
        slots = std::move(grown);
      }
      return;
    }
  }
  // A repeated key: the later member is not seen, and the first takes its value.
  t.words[key + 1] |= tape::kShadowed;
  t.words[earlier + 1] |= tape::kReplaced;
  t.replaced[earlier] = tape::next(t, key);
}

bool Parser::parse_value(Value& out, bool keep_repeated) {
  scratch_tape_.text = text();
  scratch_tape_.words.clear();
  scratch_tape_.keeps_repeated = keep_repeated;
  scratch_tape_.replaced.clear();
  scratch_tape_.indexes.clear();
  // As a document does: room for the most the text can need, taken once.
  scratch_tape_.words.reserve_more(text().size() + kDepthBudget + 1);
  if (!read_value(scratch_tape_)) return false;
  out = tape::to_value(scratch_tape_, 0);
  return true;
}

bool Parser::parse_object_colon() {
  int c = peek_ws();
  if (c == ':') {
    eat();
    return true;
  }
  return c < 0 ? peek_error(Code::EofWhileParsingObject) : peek_error(Code::ExpectedColon);
}

bool Parser::end_seq(bool report) {
  int c = peek_ws();
  if (c == ']') {
    eat();
    return true;
  }
  Code code;
  if (c == ',') {
    eat();
    code = peek_ws() == ']' ? Code::TrailingComma : Code::TrailingCharacters;
  } else {
    code = c < 0 ? Code::EofWhileParsingList : Code::TrailingCharacters;
  }
  return report ? peek_error(code) : false;
}

bool Parser::end_map(bool report) {
  int c = peek_ws();
  if (c == '}') {
    eat();
    return true;
  }
  Code code = c == ',' ? Code::TrailingComma
              : c < 0  ? Code::EofWhileParsingObject
                       : Code::TrailingCharacters;
  return report ? peek_error(code) : false;
}

bool Parser::ignore_str() {
  for (;;) {
    while (p_ < end_) {
      auto c = static_cast<unsigned char>(*p_);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++p_;
    }
    if (p_ == end_) return error(Code::EofWhileParsingString);
    char c = *p_;
    if (c == '"') {
      ++p_;
      return true;
    }
    if (c != '\\') return error(Code::ControlCharacterWhileParsingString);
    ++p_;
    if (p_ == end_) return error(Code::EofWhileParsingString);
    char e = *p_++;
    switch (e) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        break;
      case 'u': {
        std::uint32_t n;
        if (!decode_hex(n)) return false;
        break;
      }
      default:
        return error(Code::InvalidEscape);
    }
  }
}

bool Parser::ignore_integer() {
  int c = p_ < end_ ? static_cast<unsigned char>(*p_++) : 0;
  if (c == '0') {
    if (is_digit(peek())) return peek_error(Code::InvalidNumber);
  } else if (c >= '1' && c <= '9') {
    while (is_digit(peek())) ++p_;
  } else {
    return error(Code::InvalidNumber);
  }
  if (peek() == '.') {
    ++p_;
    bool digit = false;
    while (is_digit(peek())) {
      ++p_;
      digit = true;
    }
    if (!digit) return peek_error(Code::InvalidNumber);
  }
  if (peek() == 'e' || peek() == 'E') {
    ++p_;
    if (peek() == '+' || peek() == '-') ++p_;
    int d = p_ < end_ ? static_cast<unsigned char>(*p_++) : 0;
    if (!is_digit(d)) return error(Code::InvalidNumber);
    while (is_digit(peek())) ++p_;
  }
  return true;
}

bool Parser::ignore_value() {
  // Iterative, with the open brackets on a stack of our own: skipped values are not
  // depth-limited, so the C++ stack must not grow with them.
  std::string frames;
  char enclosing = 0;
  for (;;) {
    int c = peek_ws();
    if (c < 0) return peek_error(Code::EofWhileParsingValue);
    char frame = 0;
    switch (c) {
      case 'n':
        eat();
        if (!parse_ident("ull")) return false;
        break;
      case 't':
        eat();
        if (!parse_ident("rue")) return false;
        break;
      case 'f':
        eat();
        if (!parse_ident("alse")) return false;
        break;
      case '-':
        eat();
        if (!ignore_integer()) return false;
        break;
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        if (!ignore_integer()) return false;
        break;
      case '"':
        eat();
        if (!ignore_str()) return false;
        break;
      case '[':
      case '{':
        if (enclosing != 0) frames.push_back(enclosing);
        enclosing = 0;
        eat();
        frame = static_cast<char>(c);
        break;
      default:
        return peek_error(Code::ExpectedSomeValue);
    }

    bool accept_comma;
    if (frame != 0) {
      accept_comma = false;
    } else if (enclosing != 0) {
      accept_comma = true;
      frame = enclosing;
      enclosing = 0;
    } else if (!frames.empty()) {
      accept_comma = true;
      frame = frames.back();
      frames.pop_back();
    } else {
      return true;
    }

    for (;;) {
      c = peek_ws();
      if (c == ',' && accept_comma) {
        eat();
        break;
      }
      bool closes = (c == ']' && frame == '[') || (c == '}' && frame == '{');
      if (!closes) {
        if (c < 0)
          return peek_error(frame == '[' ? Code::EofWhileParsingList : Code::EofWhileParsingObject);
        if (accept_comma)
          return peek_error(frame == '[' ? Code::ExpectedListCommaOrEnd
                                         : Code::ExpectedObjectCommaOrEnd);
        break;
      }
      eat();
      if (frames.empty()) return true;
      frame = frames.back();
      frames.pop_back();
      accept_comma = true;
    }

    if (frame == '{') {
      c = peek_ws();
      if (c == '"') {
        eat();
      } else {
        return c < 0 ? peek_error(Code::EofWhileParsingObject) : peek_error(Code::KeyMustBeAString);
      }
      if (!ignore_str()) return false;
      c = peek_ws();
      if (c == ':') {
        eat();
      } else {
        return c < 0 ? peek_error(Code::EofWhileParsingObject) : peek_error(Code::ExpectedColon);
      }
    }
    enclosing = frame;
  }
}

}  // namespace detail
}  // namespace nolda::json
