#include "nolda/css/declarations.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/decl_scanner.hpp"
#include "nolda/css/syntax/cursor.hpp"

namespace nolda::css::declarations {

const char* to_wire(Construct c) {
  switch (c) {
    case Construct::Escape:
      return "escape";
    case Construct::String:
      return "string";
    case Construct::Function:
      return "function";
    case Construct::Comment:
      return "comment";
  }
  return "escape";
}

namespace {

// Control characters, format characters, surrogates, private use, unassigned code points
// and separators other than the plain space are not printable.
bool is_printable(char32_t c) {
  if (c == U' ') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

void append_code_point(std::string& out, char32_t c) {
  char buf[4];
  int32_t len = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), len, 4, static_cast<UChar32>(c), error);
  if (!error) out.append(buf, static_cast<std::size_t>(len));
}

Unwritable ends_early(std::string_view text, std::string_view kind, char c) {
  return Unwritable{EndsEarly{std::string(text), std::string(kind), c}};
}

Unwritable unterminated(std::string_view text, std::string_view kind, Construct what) {
  return Unwritable{Unterminated{std::string(text), std::string(kind), what}};
}

bool is_blank(std::string_view text) {
  int32_t i = 0;
  const auto len = static_cast<int32_t>(text.size());
  while (i < len) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, len, c);
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

}  // namespace

void append_escaped_character(std::string& out, char32_t c, char quote) {
  switch (c) {
    case U'\\':
      out += "\\\\";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\0':
      out += "\\0";
      return;
    default:
      break;
  }
  if (c == static_cast<char32_t>(quote)) {
    out.push_back('\\');
    out.push_back(quote);
    return;
  }
  if (!is_printable(c)) {
    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    return;
  }
  append_code_point(out, c);
}

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  int32_t i = 0;
  const auto len = static_cast<int32_t>(text.size());
  while (i < len) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, len, c);
    if (c < 0) {
      out += "\\u{fffd}";
      continue;
    }
    append_escaped_character(out, static_cast<char32_t>(c), '"');
  }
  out += '"';
  return out;
}

std::string quoted_character(char32_t c) {
  std::string out = "'";
  append_escaped_character(out, c, '\'');
  out += '\'';
  return out;
}

std::string Unwritable::to_string() const {
  struct Visitor {
    std::string operator()(const Empty& e) const { return fmt::format("the {} is empty", e.kind); }
    std::string operator()(const EndsEarly& e) const {
      return fmt::format("the {} {} contains {}, which would end this declaration early", e.kind,
                         quoted_text(e.text),
                         quoted_character(static_cast<unsigned char>(e.character)));
    }
    std::string operator()(const Unterminated& e) const {
      return fmt::format("the {} {} ends with an unterminated {}", e.kind, quoted_text(e.text),
                         to_wire(e.what));
    }
    std::string operator()(const PropertyHasColon& e) const {
      return fmt::format("the property {} contains ':', which is the separator",
                         quoted_text(e.text));
    }
  };
  return std::visit(Visitor{}, reason);
}

Result<void, Unwritable> ensure_property(std::string_view name) {
  if (name.find(':') != std::string_view::npos) {
    return fail(Unwritable{PropertyHasColon{std::string(name)}});
  }
  return {};
}

Result<void, Unwritable> ensure_writable(std::string_view terminators, std::string_view kind,
                                         std::string_view text) {
  using syntax::cursor::Kind;
  if (is_blank(text)) return fail(Unwritable{Empty{std::string(kind)}});
  syntax::cursor::Cursor cursor(text, syntax::cursor::Syntax{.square_brackets = false});
  syntax::cursor::Step last;
  while (!cursor.done()) {
    last = cursor.next();
    switch (last.kind) {
      case Kind::Close:
        if (last.depth == 0) return fail(ends_early(text, kind, ')'));
        break;
      case Kind::Comment:
        if (!last.closed) return fail(unterminated(text, kind, Construct::Comment));
        break;
      case Kind::Byte: {
        const char c = text[last.start];
        if (c == ';' && last.depth == 0) return fail(ends_early(text, kind, ';'));
        if (terminators.find(c) != std::string_view::npos) return fail(ends_early(text, kind, c));
        break;
      }
      case Kind::String:
      case Kind::Escape:
      case Kind::Open:
        break;
    }
  }
  // Only the last step can be cut short by the end of the text.
  if (last.dangling) return fail(unterminated(text, kind, Construct::Escape));
  if (last.kind == Kind::String && !last.closed)
    return fail(unterminated(text, kind, Construct::String));
  if (cursor.depth() > 0) return fail(unterminated(text, kind, Construct::Function));
  return {};
}

std::optional<std::string_view> colon_spacing(std::string_view source, std::size_t name_end,
                                              std::size_t value_start) {
  if (value_start < name_end || !utf8::is_char_boundary(source, name_end) ||
      !utf8::is_char_boundary(source, value_start)) {
    return std::nullopt;
  }
  std::string_view between = source.substr(name_end, value_start - name_end);
  if (between.find(':') == std::string_view::npos) return std::nullopt;
  return between;
}

std::string_view whitespace_before(std::string_view text, std::size_t at) {
  if (at > text.size()) return {};
  std::size_t from = at;
  while (from > 0 && css::decl_scanner::is_css_space(text[from - 1])) --from;
  if (!utf8::is_char_boundary(text, at) || !utf8::is_char_boundary(text, from)) return {};
  return text.substr(from, at - from);
}

bool property_matches(std::string_view a, std::string_view b) {
  if (a.starts_with("--") || b.starts_with("--")) return a == b;
  return ascii::equals_ci(a, b);
}

}  // namespace nolda::css::declarations
