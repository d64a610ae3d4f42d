#include "nolda/json/write.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "nolda/json/bytes.hpp"
#include "nolda/json/parser.hpp"
#include "nolda/json/tape.hpp"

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

// How the writer reads a built value.
class ValueTree {
 public:
  using Node = const Value*;

  static Kind kind(Node n) { return n->kind(); }
  static bool flag(Node n) { return *n->as_bool(); }
  static double f64(Node n) { return *n->as_f64(); }
  static void integer(Node n, std::string& out) {
    if (n->is_u64())
      write_integer(out, *n->as_u64());
    else
      write_integer(out, *n->as_i64());
  }
  static void string(Node n, std::string& out) { write_string(*n->as_string(), out); }
  template <class F>
  static bool each_element(Node n, F&& f) {
    for (const Value& item : *n->as_array())
      if (!f(&item)) return false;
    return true;
  }
  template <class F>
  static bool each_member(Node n, F&& f) {
    for (const Member& m : *n->as_object())
      if (!f(std::string_view(m.key), &m.value)) return false;
    return true;
  }
};

// How the writer reads a document's value: strings without escapes and integers are
// copied from the text as they stand there.
class TapeTree {
 public:
  using Node = std::uint32_t;

  explicit TapeTree(const tape::Tape& t) : t_(t) {}

  Kind kind(Node n) const {
    switch (tape::tag_of(t_.words[n])) {
      case tape::Tag::Null:
        return Kind::Null;
      case tape::Tag::False:
      case tape::Tag::True:
        return Kind::Bool;
      case tape::Tag::U64:
        return Kind::U64;
      case tape::Tag::I64:
        return Kind::I64;
      case tape::Tag::F64:
        return Kind::F64;
      case tape::Tag::String:
      case tape::Tag::EscapedString:
        return Kind::String;
      case tape::Tag::Array:
      case tape::Tag::EmptyArray:
        return Kind::Array;
      case tape::Tag::Object:
      case tape::Tag::EmptyObject:
        return Kind::Object;
    }
    return Kind::Null;
  }
  bool flag(Node n) const { return tape::tag_of(t_.words[n]) == tape::Tag::True; }
  double f64(Node n) const { return detail::number_at(t_, n).f; }
  void integer(Node n, std::string& out) const {
    const char* start = t_.text.data() + tape::offset_of(t_.words[n]);
    const char* end = t_.text.data() + t_.text.size();
    const char* p = start + 1;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    out.append(start, static_cast<std::size_t>(p - start));
  }
  void string(Node n, std::string& out) const {
    const std::string_view s = tape::string_at(t_, n);
    if (tape::tag_of(t_.words[n]) == tape::Tag::EscapedString) {
      write_string(s, out);
      return;
    }
    // Nothing in it needs an escape: the text had none.
    out.reserve(out.size() + s.size() + 2);
    out.push_back('"');
    out.append(s);
    out.push_back('"');
  }
  template <class F>
  bool each_element(Node n, F&& f) const {
    const std::uint32_t end = tape::end_of(t_, n);
    for (std::uint32_t e = tape::first_element(t_, n); e < end; e = tape::next(t_, e))
      if (!f(e)) return false;
    return true;
  }
  template <class F>
  bool each_member(Node n, F&& f) const {
    const std::uint32_t end = tape::end_of(t_, n);
    for (std::uint32_t k = tape::first_member(t_, n); k < end; k = tape::next_member(t_, k, end))
      if (!f(tape::string_at(t_, k), tape::member_value(t_, k))) return false;
    return true;
  }

 private:
  const tape::Tape& t_;
};

template <class Tree>
class Writer {
 public:
  using Node = typename Tree::Node;

  // `canonical`: one member or element per line, indented; `sorted`: members in the byte
  // order of their keys (else in their own order).
  Writer(const Tree& tree, std::string& out, bool canonical, bool sorted = true)
      : tree_(tree), out_(out), canonical_(canonical), sorted_(sorted) {}

  bool write(Node v, int depth) {
    switch (tree_.kind(v)) {
      case Kind::Null:
        out_ += "null";
        return true;
      case Kind::Bool:
        out_ += tree_.flag(v) ? "true" : "false";
        return true;
      case Kind::U64:
      case Kind::I64:
        tree_.integer(v, out_);
        return true;
      case Kind::F64: {
        double f = tree_.f64(v);
        if (!std::isfinite(f)) {
          error_ = not_finite(f);
          return false;
        }
        char buf[48];
        out_.append(buf, float_chars(f, buf));
        return true;
      }
      case Kind::String:
        tree_.string(v, out_);
        return true;
      case Kind::Array:
        return write_array(v, depth);
      case Kind::Object:
        return write_object(v, depth);
    }
    return true;
  }

  Error take_error() { return std::move(error_); }

 private:
  void newline(int depth) {
    out_.push_back('\n');
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  bool write_array(Node v, int depth) {
    out_.push_back('[');
    bool first = true;
    const bool written = tree_.each_element(v, [&](Node item) {
      if (!first) out_.push_back(',');
      first = false;
      if (canonical_) newline(depth + 1);
      return write(item, depth + 1);
    });
    if (!written) return false;
    if (canonical_ && !first) newline(depth);
    out_.push_back(']');
    return true;
  }

  bool write_object(Node v, int depth) {
    out_.push_back('{');
    if (!canonical_) {
      bool first = true;
      const bool written = tree_.each_member(v, [&](std::string_view key, Node value) {
        if (!first) out_.push_back(',');
        first = false;
        write_string(key, out_);
        out_.push_back(':');
        return write(value, depth + 1);
      });
      if (!written) return false;
      out_.push_back('}');
      return true;
    }
    std::vector<std::pair<std::string_view, Node>> sorted;
    tree_.each_member(v, [&](std::string_view key, Node value) {
      sorted.emplace_back(key, value);
      return true;
    });
    if (sorted.empty()) {
      out_.push_back('}');
      return true;
    }
    if (sorted_) {
      std::sort(sorted.begin(), sorted.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    bool first = true;
    for (const auto& [key, value] : sorted) {
      if (!first) out_.push_back(',');
      first = false;
      newline(depth + 1);
      write_string(key, out_);
      out_ += ": ";
      if (!write(value, depth + 1)) return false;
    }
    newline(depth);
    out_.push_back('}');
    return true;
  }

  const Tree& tree_;
  std::string& out_;
  bool canonical_;
  bool sorted_;
  Error error_;
};

// Asks for the room of a large output in huge pages: it is written once, front to back,
// and touching a fresh page costs more than filling it.
void advise_huge_pages(std::string& out) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (out.capacity() < 2 * kHugePage) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(out.data() + out.size());
  const auto end = reinterpret_cast<std::uintptr_t>(out.data() + out.capacity());
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = end & ~(kHugePage - 1);
  // Only advice: without huge pages the room is used as it is.
  if (first < last) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Writes `value` into `out`, canonically or compactly; `sorted` orders canonical members.
Result<void, Error> write_view(View value, std::string& out, bool canonical, bool sorted = true) {
  if (const tape::Tape* t = value.tape()) {
    // The text the value was read from is about as long as what is written, so the
    // output grows once rather than by doubling, each step copying what it holds.
    const std::uint32_t at = value.word();
    const std::uint32_t after = tape::next(*t, at);
    const std::size_t from = tape::offset_of(t->words[at]);
    const std::size_t to =
        after < t->words.size() ? tape::offset_of(t->words[after]) : t->text.size();
    out.reserve(out.size() + (to - from) + (to - from) / 8 + 16);
    advise_huge_pages(out);
    TapeTree tree(*t);
    Writer<TapeTree> w(tree, out, canonical, sorted);
    if (!w.write(value.word(), 0)) return fail(w.take_error());
    return {};
  }
  if (value.value() == nullptr) {
    out += "null";
    return {};
  }
  ValueTree tree;
  Writer<ValueTree> w(tree, out, canonical, sorted);
  if (!w.write(value.value(), 0)) return fail(w.take_error());
  return {};
}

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

Result<void, Error> write_compact(View value, std::string& out) {
  return write_view(value, out, false);
}

Outcome<std::string> to_compact(View value) {
  std::string out;
  NOLDA_TRY_VOID(write_view(value, out, false));
  return out;
}

Outcome<std::string> to_canonical(View value) {
  std::string out;
  NOLDA_TRY_VOID(write_view(value, out, true));
  out.push_back('\n');
  return out;
}

Outcome<std::string> to_pretty(View value) {
  std::string out;
  NOLDA_TRY_VOID(write_view(value, out, true, false));
  out.push_back('\n');
  return out;
}

}  // namespace nolda::json
