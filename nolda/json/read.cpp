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

Value number_value(const Number& n) {
  switch (n.kind) {
    case Kind::U64:
      return Value(n.u);
    case Kind::I64:
      return Value(n.i);
    default:
      return Value(n.f);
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

bool Parser::parse_value(Value& out, bool keep_repeated) {
  int c = peek_ws();
  if (c < 0) return peek_error(Code::EofWhileParsingValue);
  std::uint32_t at = static_cast<std::uint32_t>(std::min<std::size_t>(index(), 0xFFFFFFFFu));
  switch (c) {
    case 'n':
      eat();
      if (!parse_ident("ull")) return false;
      out = Value();
      break;
    case 't':
      eat();
      if (!parse_ident("rue")) return false;
      out = Value(true);
      break;
    case 'f':
      eat();
      if (!parse_ident("alse")) return false;
      out = Value(false);
      break;
    case '-': {
      eat();
      Number n;
      if (!parse_number(false, n)) return false;
      out = number_value(n);
      break;
    }
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
      Number n;
      if (!parse_number(true, n)) return false;
      out = number_value(n);
      break;
    }
    case '"': {
      eat();
      std::string_view s;
      if (!parse_string(scratch_, s)) return false;
      out = Value(s);
      break;
    }
    case '[':
      if (!enter()) return false;
      eat();
      if (!parse_array(out, keep_repeated)) return false;
      leave();
      break;
    case '{':
      if (!enter()) return false;
      eat();
      if (!parse_object(out, keep_repeated)) return false;
      leave();
      break;
    default:
      return peek_error(Code::ExpectedSomeValue);
  }
  out.set_offset(at);
  return true;
}

bool Parser::parse_array(Value& out, bool keep_repeated) {
  std::size_t base = stack_.size();
  bool first = true;
  for (;;) {
    int c = peek_ws();
    if (c == ']') {
      eat();
      break;
    }
    if (c == ',' && !first) {
      eat();
      c = peek_ws();
      if (c == ']') return peek_error(Code::TrailingComma);
      if (c < 0) return peek_error(Code::EofWhileParsingValue);
    } else if (c < 0) {
      return peek_error(Code::EofWhileParsingList);
    } else if (!first) {
      return peek_error(Code::ExpectedListCommaOrEnd);
    }
    first = false;
    Value element;
    if (!parse_value(element, keep_repeated)) return false;
    stack_.push_back(std::move(element));
  }
  Array items;
  items.reserve(stack_.size() - base);
  for (std::size_t i = base; i < stack_.size(); ++i) items.push_back(std::move(stack_[i]));
  stack_.resize(base);
  out = Value(std::move(items));
  return true;
}

bool Parser::parse_object(Value& out, bool keep_repeated) {
  // Members gather on a stack shared by all levels and become the object, with its
  // exact size, at the closing brace. A repeated key is looked for among the members
  // gathered so far; past a handful of them the members move into the object early,
  // whose index then finds repeats.
  constexpr std::size_t kGather = 16;
  std::size_t base = members_.size();
  std::optional<Object> large;
  bool first = true;
  for (;;) {
    int c = peek_ws();
    if (c == '}') {
      eat();
      break;
    }
    if (c == ',' && !first) {
      eat();
      c = peek_ws();
    } else if (c < 0) {
      return peek_error(Code::EofWhileParsingObject);
    } else if (!first) {
      return peek_error(Code::ExpectedObjectCommaOrEnd);
    }
    first = false;
    if (c != '"') {
      if (c == '}') return peek_error(Code::TrailingComma);
      if (c < 0) return peek_error(Code::EofWhileParsingValue);
      return peek_error(Code::KeyMustBeAString);
    }
    eat();
    std::string_view k;
    if (!parse_string(scratch_, k)) return false;
    std::string key(k);
    if (!parse_object_colon()) return false;
    Value value;
    if (!parse_value(value, keep_repeated)) return false;
    if (large) {
      large->set(std::move(key), std::move(value));
      continue;
    }
    std::uint64_t h = 0;
    if (!keep_repeated) {
      h = hash_bytes(key);
      bool replaced = false;
      for (std::size_t i = base; i < members_.size(); ++i) {
        if (key_hashes_[i] == h && members_[i].key == key) {
          members_[i].value = std::move(value);
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    members_.push_back(Member{std::move(key), std::move(value)});
    key_hashes_.push_back(h);
    if (!keep_repeated && members_.size() - base > kGather) {
      std::vector<Member> gathered;
      gathered.reserve(2 * kGather);
      for (std::size_t i = base; i < members_.size(); ++i)
        gathered.push_back(std::move(members_[i]));
      members_.resize(base);
      key_hashes_.resize(base);
      large = Object::from_distinct(std::move(gathered));
    }
  }
  if (large) {
    out = Value(std::move(*large));
    return true;
  }
  std::vector<Member> gathered;
  gathered.reserve(members_.size() - base);
  for (std::size_t i = base; i < members_.size(); ++i) gathered.push_back(std::move(members_[i]));
  members_.resize(base);
  key_hashes_.resize(base);
  if (keep_repeated) {
    Object object;
    for (auto& m : gathered) object.append_repeated(std::move(m.key), std::move(m.value));
    out = Value(std::move(object));
  } else {
    out = Value(Object::from_distinct(std::move(gathered)));
  }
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
