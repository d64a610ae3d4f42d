#include "nolda/json/record.hpp"

#include <fmt/format.h>

#include "nolda/json/write.hpp"

namespace nolda::json {

Result<Elements, ReadError> elements_of(View v) {
  if (!v.is_array())
    return fail(ReadError{detail::invalid_type(detail::found_value(v), "a sequence")});
  return v.elements();
}

}  // namespace nolda::json

namespace nolda::json::detail {

namespace {

std::string one_of(std::span<const std::string_view> names) {
  switch (names.size()) {
    case 1:
      return fmt::format("`{}`", names[0]);
    case 2:
      return fmt::format("`{}` or `{}`", names[0], names[1]);
    default: {
      std::string out = "one of ";
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("`{}`", names[i]);
      }
      return out;
    }
  }
}

// Decodes one UTF-8 character at `i` (the text is valid UTF-8); gives its length.
std::size_t next_char(std::string_view s, std::size_t i, std::uint32_t& cp) {
  auto c = static_cast<unsigned char>(s[i]);
  auto at = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F);
  };
  if (c < 0x80 || i + 1 >= s.size()) {
    cp = c;
    return 1;
  }
  if (c < 0xE0) {
    cp = ((c & 0x1Fu) << 6) | at(1);
    return 2;
  }
  if (c < 0xF0 && i + 2 < s.size()) {
    cp = ((c & 0x0Fu) << 12) | (at(1) << 6) | at(2);
    return 3;
  }
  if (i + 3 < s.size()) {
    cp = ((c & 0x07u) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
    return 4;
  }
  cp = c;
  return 1;
}

}  // namespace

std::string found_string(std::string_view s) {
  // As Rust's debug form of a string shows it: quotes, backslash escapes for the
  // quote, the backslash, NUL, tab, CR and LF, `\u{..}` for other control characters.
  std::string out = "string \"";
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp;
    std::size_t n = next_char(s, i, cp);
    switch (cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
          out += fmt::format("\\u{{{:x}}}", cp);
        else
          out.append(s.substr(i, n));
    }
    i += n;
  }
  out += '"';
  return out;
}

std::string found_number(const Number& n) {
  switch (n.kind) {
    case Kind::U64:
      return fmt::format("integer `{}`", n.u);
    case Kind::I64:
      return fmt::format("integer `{}`", n.i);
    default:
      return fmt::format("floating point `{}`", format_float(n.f));
  }
}

std::string found_value(View v) {
  switch (v.kind()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return *v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::U64:
      return found_number(Number{Kind::U64, *v.as_u64()});
    case Kind::I64:
      return found_number(Number{Kind::I64, 0, *v.as_i64()});
    case Kind::F64:
      return found_number(Number{Kind::F64, 0, 0, *v.as_f64()});
    case Kind::String:
      return found_string(*v.as_string());
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  return "null";
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t n, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", n, expected);
}

std::string missing_field(std::string_view name) { return fmt::format("missing field `{}`", name); }

std::string duplicate_field(std::string_view name) {
  return fmt::format("duplicate field `{}`", name);
}

std::string unknown_field(std::string_view key, std::span<const std::string_view> names) {
  if (names.empty()) return fmt::format("unknown field `{}`, there are no fields", key);
  return fmt::format("unknown field `{}`, expected {}", key, one_of(names));
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  if (names.empty()) return fmt::format("unknown variant `{}`, there are no variants", name);
  return fmt::format("unknown variant `{}`, expected {}", name, one_of(names));
}

Value merged_copy(View v) {
  switch (v.kind()) {
    case Kind::Array: {
      Array out;
      out.reserve(v.size());
      for (View item : v.elements()) out.push_back(merged_copy(item));
      Value result(std::move(out));
      result.set_offset(v.offset());
      return result;
    }
    case Kind::Object: {
      Object out;
      for (const MemberView m : v.members()) out.set(m.key, merged_copy(m.value));
      Value result(std::move(out));
      result.set_offset(v.offset());
      return result;
    }
    default:
      return v.to_value();
  }
}

// ---------------------------------------------------------------------------------------
// ValueSource

namespace {
bool fail_unpositioned(Failure& failure, std::string reason) {
  if (!failure.failed) {
    failure.failed = true;
    failure.reason = std::move(reason);
    failure.positioned = false;
  }
  return false;
}
}  // namespace

ValueSeq::ValueSeq(Elements items, bool without_first, Failure& failure, bool content)
    : it_(items.begin()), end_(items.end()), failure_(failure), content_(content) {
  if (without_first && it_ != end_) ++it_;
}

bool ValueSeq::fail(std::string reason) { return fail_unpositioned(failure_, std::move(reason)); }

bool ValueSeq::finish() {
  if (it_ == end_) return true;
  std::size_t length = taken_;
  for (auto it = it_; it != end_; ++it) ++length;
  if (content_) {
    std::string expected =
        taken_ == 1 ? "1 element in sequence" : fmt::format("{} elements in sequence", taken_);
    return fail(invalid_length(length, expected));
  }
  return fail(invalid_length(length, "fewer elements in array"));
}

bool ValueMap::fail(std::string reason) { return fail_unpositioned(failure_, std::move(reason)); }

bool ValueSource::fail(std::string reason) {
  return fail_unpositioned(failure_, std::move(reason));
}

bool ValueSource::boolean(bool& out, Expect exp) {
  if (auto b = v_.as_bool()) {
    out = *b;
    return true;
  }
  return wrong_type(exp);
}

bool ValueSource::number(Number& out, Expect exp) {
  switch (v_.kind()) {
    case Kind::U64:
      out.kind = Kind::U64;
      out.u = *v_.as_u64();
      return true;
    case Kind::I64:
      out.kind = Kind::I64;
      out.i = *v_.as_i64();
      return true;
    case Kind::F64:
      out.kind = Kind::F64;
      out.f = *v_.as_f64();
      return true;
    default:
      return wrong_type(exp);
  }
}

bool ValueSource::string(std::string& out, Expect exp) {
  if (auto s = v_.as_string()) {
    out.assign(*s);
    return true;
  }
  return wrong_type(exp);
}

bool ValueSource::any(Value& out) {
  out = content_ ? merged_copy(v_) : v_.to_value();
  return true;
}

bool ValueSource::identifier(View v, std::span<const std::string_view> names, std::size_t& index) {
  auto s = v.as_string();
  if (!s) return fail(invalid_type(found_value(v), "variant identifier"));
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == *s) {
      index = i;
      return true;
    }
  }
  return fail(unknown_variant(*s, names));
}

bool ValueSource::variant_name(std::span<const std::string_view> names, std::size_t& index) {
  if (v_.is_string()) return identifier(v_, names, index);
  if (v_.is_object()) {
    if (v_.size() != 1) return fail(invalid_value("map", "map with a single key"));
    const MemberView m = *v_.members().begin();
    if (!identifier(Value(m.key), names, index)) return false;
    if (!m.value.is_null()) return fail(invalid_type(found_value(m.value), "unit"));
    return true;
  }
  return fail(invalid_type(found_value(v_), "string or map"));
}

bool ValueSource::find_tag(std::string_view tag, std::span<const std::string_view> names,
                           Expect exp, std::size_t& index) {
  if (v_.is_object()) {
    bool seen = false;
    for (const MemberView m : v_.members()) {
      if (m.key != tag) continue;
      if (seen) return fail(duplicate_field(tag));
      if (!identifier(m.value, names, index)) return false;
      seen = true;
    }
    if (!seen) return fail(missing_field(tag));
    return true;
  }
  if (v_.is_array()) {
    const Elements items = v_.elements();
    if (items.empty()) return fail(missing_field(tag));
    return identifier(*items.begin(), names, index);
  }
  return wrong_type(exp);
}

// ---------------------------------------------------------------------------------------
// TextSource

bool TextSeq::fail(std::string reason) { return source_.fail(std::move(reason)); }

Next TextSeq::advance() {
  Parser& p = source_.parser();
  int c = p.peek_ws();
  if (c == ']') return Next::End;
  if (c == ',' && !first_) {
    p.eat();
    c = p.peek_ws();
    if (c == ']') {
      p.peek_error(Code::TrailingComma);
      return Next::Fail;
    }
    if (c < 0) {
      p.peek_error(Code::EofWhileParsingValue);
      return Next::Fail;
    }
  } else if (c < 0) {
    p.peek_error(Code::EofWhileParsingList);
    return Next::Fail;
  } else if (!first_) {
    p.peek_error(Code::ExpectedListCommaOrEnd);
    return Next::Fail;
  }
  first_ = false;
  return Next::Item;
}

Next TextMap::next_key(std::string_view& key) {
  Parser& p = source_.parser();
  int c = p.peek_ws();
  if (c == '}') return Next::End;
  if (c == ',' && !first_) {
    p.eat();
    c = p.peek_ws();
  } else if (c < 0) {
    p.peek_error(Code::EofWhileParsingObject);
    return Next::Fail;
  } else if (!first_) {
    p.peek_error(Code::ExpectedObjectCommaOrEnd);
    return Next::Fail;
  }
  first_ = false;
  if (c == '"') {
    p.eat();
    return p.parse_string(source_.key_scratch(), key) ? Next::Item : Next::Fail;
  }
  if (c == '}')
    p.peek_error(Code::TrailingComma);
  else if (c < 0)
    p.peek_error(Code::EofWhileParsingValue);
  else
    p.peek_error(Code::KeyMustBeAString);
  return Next::Fail;
}

bool TextMap::skip_value() {
  Parser& p = source_.parser();
  return p.parse_object_colon() && p.ignore_value();
}

bool TextMap::fail(std::string reason) { return source_.fail(std::move(reason)); }

bool TextSource::wrong_type(Expect exp) {
  std::string found;
  int c = p_.peek();
  switch (c) {
    case 'n':
      p_.eat();
      if (!p_.parse_ident("ull")) return false;
      found = "null";
      break;
    case 't':
      p_.eat();
      if (!p_.parse_ident("rue")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      p_.eat();
      if (!p_.parse_ident("alse")) return false;
      found = "boolean `false`";
      break;
    case '-': {
      p_.eat();
      Number n;
      if (!p_.parse_number(false, n)) return false;
      found = found_number(n);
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
      if (!p_.parse_number(true, n)) return false;
      found = found_number(n);
      break;
    }
    case '"': {
      p_.eat();
      std::string_view s;
      if (!p_.parse_string(scratch_, s)) return false;
      found = found_string(s);
      break;
    }
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default:
      return p_.peek_error(Code::ExpectedSomeValue);
  }
  return p_.fail_here(invalid_type(found, exp.str()));
}

bool TextSource::boolean(bool& out, Expect exp) {
  int c = p_.peek_ws();
  if (c < 0) return p_.peek_error(Code::EofWhileParsingValue);
  if (c == 't') {
    p_.eat();
    out = true;
    return p_.parse_ident("rue");
  }
  if (c == 'f') {
    p_.eat();
    out = false;
    return p_.parse_ident("alse");
  }
  return wrong_type(exp);
}

bool TextSource::number(Number& out, Expect exp) {
  int c = p_.peek_ws();
  if (c < 0) return p_.peek_error(Code::EofWhileParsingValue);
  if (c == '-') {
    p_.eat();
    return p_.parse_number(false, out);
  }
  if (c >= '0' && c <= '9') return p_.parse_number(true, out);
  return wrong_type(exp);
}

bool TextSource::string(std::string& out, Expect exp) {
  int c = p_.peek_ws();
  if (c < 0) return p_.peek_error(Code::EofWhileParsingValue);
  if (c != '"') return wrong_type(exp);
  p_.eat();
  std::string_view s;
  if (!p_.parse_string(scratch_, s)) return false;
  out.assign(s);
  return true;
}

Opt TextSource::option() {
  if (p_.peek_ws() != 'n') return Opt::Some;
  p_.eat();
  return p_.parse_ident("ull") ? Opt::Null : Opt::Fail;
}

bool TextSource::identifier(std::span<const std::string_view> names, std::size_t& index) {
  int c = p_.peek_ws();
  if (c < 0) return p_.peek_error(Code::EofWhileParsingValue);
  if (c != '"') return wrong_type({"variant identifier"});
  p_.eat();
  std::string_view s;
  if (!p_.parse_string(scratch_, s)) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == s) {
      index = i;
      return true;
    }
  }
  return p_.fail_here(unknown_variant(s, names));
}

bool TextSource::variant_name(std::span<const std::string_view> names, std::size_t& index) {
  int c = p_.peek_ws();
  if (c == '"') return identifier(names, index);
  if (c != '{') return p_.peek_error(c < 0 ? Code::EofWhileParsingValue : Code::ExpectedSomeValue);
  // `{"name": null}` names the member too.
  if (!p_.enter()) return false;
  p_.eat();
  if (!identifier(names, index) || !p_.parse_object_colon()) return false;
  c = p_.peek_ws();
  if (c < 0) return p_.peek_error(Code::EofWhileParsingValue);
  if (c != 'n') return wrong_type({"unit"});
  p_.eat();
  if (!p_.parse_ident("ull")) return false;
  p_.leave();
  c = p_.peek_ws();
  if (c == '}') {
    p_.eat();
    return true;
  }
  return p_.error(c < 0 ? Code::EofWhileParsingObject : Code::ExpectedSomeValue);
}

bool TextSource::buffer_tagged(std::string_view tag, std::span<const std::string_view> names,
                               Expect exp, std::size_t& index, Value& body) {
  int c = p_.peek_ws();
  if (c < 0) return p_.peek_error(Code::EofWhileParsingValue);
  if (c == '{') {
    auto visit = [&](TextMap& map) {
      Object rest;
      bool seen = false;
      std::string_view key;
      for (;;) {
        Next n = map.next_key(key);
        if (n == Next::Fail) return false;
        if (n == Next::End) break;
        if (key == tag) {
          if (seen) return map.fail(duplicate_field(tag));
          if (!p_.parse_object_colon() || !identifier(names, index)) return false;
          seen = true;
        } else {
          std::string k(key);
          Value v;
          if (!p_.parse_object_colon() || !p_.parse_value(v, true)) return false;
          rest.append_repeated(std::move(k), std::move(v));
        }
      }
      if (!seen) return map.fail(missing_field(tag));
      body = Value(std::move(rest));
      return true;
    };
    return in_map(visit);
  }
  if (c == '[') {
    auto visit = [&](TextSeq& seq) {
      Next n = seq.next([&](TextSource& s) { return s.identifier(names, index); });
      if (n == Next::Fail) return false;
      if (n == Next::End) return seq.fail(missing_field(tag));
      Array rest;
      for (;;) {
        Value v;
        n = seq.next([&](TextSource& s) { return s.parser().parse_value(v, true); });
        if (n == Next::Fail) return false;
        if (n == Next::End) break;
        rest.push_back(std::move(v));
      }
      body = Value(std::move(rest));
      return true;
    };
    return in_seq(visit);
  }
  return wrong_type(exp);
}

}  // namespace nolda::json::detail
