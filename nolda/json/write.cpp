#include "nolda/json/write.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "nolda/json/bytes.hpp"

namespace nolda::json {

namespace {

std::size_t float_chars(double f, char* buf);

Error not_finite(double f) {
  const char* name = std::isnan(f) ? "NaN" : f > 0 ? "inf" : "-inf";
  return Error::format("cannot write the number {} as JSON: JSON numbers must be finite", name);
}

void write_integer(std::string& out, std::uint64_t u) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, u);
  out.append(buf, r.ptr);
}

void write_integer(std::string& out, std::int64_t i) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  out.append(buf, r.ptr);
}

class Writer {
 public:
  // `canonical`: one member or element per line, indented; `sorted`: members in the byte
  // order of their keys (else in their own order).
  Writer(std::string& out, bool canonical, bool sorted = true)
      : out_(out), canonical_(canonical), sorted_(sorted) {}

  bool write(const Value& v, int depth) {
    switch (v.kind()) {
      case Kind::Null:
        out_ += "null";
        return true;
      case Kind::Bool:
        out_ += *v.as_bool() ? "true" : "false";
        return true;
      case Kind::U64:
        write_integer(out_, *v.as_u64());
        return true;
      case Kind::I64:
        write_integer(out_, *v.as_i64());
        return true;
      case Kind::F64: {
        double f = *v.as_f64();
        if (!std::isfinite(f)) {
          error_ = not_finite(f);
          return false;
        }
        char buf[48];
        out_.append(buf, float_chars(f, buf));
        return true;
      }
      case Kind::String:
        write_string(*v.as_string(), out_);
        return true;
      case Kind::Array:
        return write_array(*v.as_array(), depth);
      case Kind::Object:
        return write_object(*v.as_object(), depth);
    }
    return true;
  }

  Error take_error() { return std::move(error_); }

 private:
  void newline(int depth) {
    out_.push_back('\n');
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  bool write_array(const Array& items, int depth) {
    if (items.empty()) {
      out_ += "[]";
      return true;
    }
    out_.push_back('[');
    bool first = true;
    for (const auto& item : items) {
      if (!first) out_.push_back(',');
      first = false;
      if (canonical_) newline(depth + 1);
      if (!write(item, depth + 1)) return false;
    }
    if (canonical_) newline(depth);
    out_.push_back(']');
    return true;
  }

  bool write_object(const Object& object, int depth) {
    if (object.empty()) {
      out_ += "{}";
      return true;
    }
    out_.push_back('{');
    if (!canonical_) {
      bool first = true;
      for (const auto& m : object) {
        if (!first) out_.push_back(',');
        first = false;
        write_string(m.key, out_);
        out_.push_back(':');
        if (!write(m.value, depth + 1)) return false;
      }
    } else {
      std::vector<const Member*> sorted;
      sorted.reserve(object.size());
      for (const auto& m : object) sorted.push_back(&m);
      if (sorted_)
        std::sort(sorted.begin(), sorted.end(),
                  [](const Member* a, const Member* b) { return a->key < b->key; });
      bool first = true;
      for (const Member* m : sorted) {
        if (!first) out_.push_back(',');
        first = false;
        newline(depth + 1);
        write_string(m->key, out_);
        out_ += ": ";
        if (!write(m->value, depth + 1)) return false;
      }
      newline(depth);
    }
    out_.push_back('}');
    return true;
  }

  std::string& out_;
  bool canonical_;
  bool sorted_;
  Error error_;
};

}  // namespace

namespace {

// Writes the float form of a finite `f` into `buf` (48 bytes are enough); gives the
// length. Shortest round-trip digits from to_chars, laid out the way serde_json (ryu)
// lays them out: plain decimals for magnitudes from 1e-5 up to 1e16, scientific beyond.
std::size_t float_chars(double f, char* buf) {
  char sci[32];
  auto r = std::to_chars(sci, sci + sizeof sci, f, std::chars_format::scientific);
  const char* p = sci;
  const char* end = r.ptr;
  char* out = buf;
  if (*p == '-') {
    *out++ = '-';
    ++p;
  }
  char digits[20];
  int length = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[length++] = *p;
  int exp = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exp);
  int k = exp - (length - 1);  // value = digits * 10^k
  int kk = length + k;         // 10^(kk-1) <= value < 10^kk
  auto put = [&](const char* from, int n) {
    std::memcpy(out, from, static_cast<std::size_t>(n));
    out += n;
  };
  if (k >= 0 && kk <= 16) {
    put(digits, length);
    std::memset(out, '0', static_cast<std::size_t>(k));
    out += k;
    put(".0", 2);
  } else if (kk > 0 && kk <= 16) {
    put(digits, kk);
    *out++ = '.';
    put(digits + kk, length - kk);
  } else if (kk > -5 && kk <= 0) {
    put("0.", 2);
    std::memset(out, '0', static_cast<std::size_t>(-kk));
    out += -kk;
    put(digits, length);
  } else {
    *out++ = digits[0];
    if (length > 1) {
      *out++ = '.';
      put(digits + 1, length - 1);
    }
    *out++ = 'e';
    out = std::to_chars(out, out + 8, kk - 1).ptr;
  }
  return static_cast<std::size_t>(out - buf);
}

}  // namespace

std::string format_float(double f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  char buf[48];
  return std::string(buf, float_chars(f, buf));
}

void write_string(std::string_view s, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* p = s.data();
  const char* end = p + s.size();
  const char* run = p;
  while (p < end) {
    if (end - p >= 8) {
      std::uint64_t m = bytes::special_bytes(bytes::load8(p));
      if (m == 0) {
        p += 8;
        continue;
      }
      p += static_cast<unsigned>(__builtin_ctzll(m)) / 8;
    } else {
      auto c = static_cast<unsigned char>(*p);
      if (c != '"' && c != '\\' && c >= 0x20) {
        ++p;
        continue;
      }
    }
    out.append(run, static_cast<std::size_t>(p - run));
    auto c = static_cast<unsigned char>(*p);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
        break;
    }
    ++p;
    run = p;
  }
  out.append(run, static_cast<std::size_t>(end - run));
  out.push_back('"');
}

Result<void, Error> write_compact(const Value& value, std::string& out) {
  Writer w(out, false);
  if (!w.write(value, 0)) return fail(w.take_error());
  return {};
}

Outcome<std::string> to_compact(const Value& value) {
  std::string out;
  Writer w(out, false);
  if (!w.write(value, 0)) return fail(w.take_error());
  return out;
}

Outcome<std::string> to_canonical(const Value& value) {
  std::string out;
  Writer w(out, true);
  if (!w.write(value, 0)) return fail(w.take_error());
  out.push_back('\n');
  return out;
}

Outcome<std::string> to_pretty(const Value& value) {
  std::string out;
  Writer w(out, true, false);
  if (!w.write(value, 0)) return fail(w.take_error());
  out.push_back('\n');
  return out;
}

}  // namespace nolda::json
