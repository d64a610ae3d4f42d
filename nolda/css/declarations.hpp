// Rules for writing a declaration back into a declaration list so that the list keeps its
// structure and the new text looks like the text around it.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "nolda/core/result.hpp"

namespace nolda::css::declarations {

// What an unterminated construct was.
enum class Construct { Escape, String, Function, Comment };
const char* to_wire(Construct c);

// Why a text cannot be written as a property name or a value. `kind` is the caller's word
// ("property" or "value"); `text` is the refused text.
struct Empty {
  std::string kind;
  bool operator==(const Empty&) const = default;
};
struct EndsEarly {
  std::string text;
  std::string kind;
  char character = 0;
  bool operator==(const EndsEarly&) const = default;
};
struct Unterminated {
  std::string text;
  std::string kind;
  Construct what = Construct::Escape;
  bool operator==(const Unterminated&) const = default;
};
struct PropertyHasColon {
  std::string text;
  bool operator==(const PropertyHasColon&) const = default;
};

struct Unwritable {
  std::variant<Empty, EndsEarly, Unterminated, PropertyHasColon> reason;
  bool operator==(const Unwritable&) const = default;

  // "the {kind} is empty"
  // "the {kind} {text} contains {character}, which would end this declaration early"
  // "the {kind} {text} ends with an unterminated {what}"
  // "the property {text} contains ':', which is the separator"
  // with {text} written as a double-quoted literal and {character} as a single-quoted one.
  std::string to_string() const;
};

// `text` between double quotes, with \\ \" \t \n \r \0 escaped and any other non-printable
// character written as \u{hex}. A byte that is not valid UTF-8 is written as \u{fffd}.
std::string quoted_text(std::string_view text);
// `c` between single quotes, escaped the same way except that ' is escaped and " is not.
std::string quoted_character(char32_t c);
// Appends `c` as it stands inside a literal quoted with `quote`: escaped as above.
void append_escaped_character(std::string& out, char32_t c, char quote);

// Refuses a name that contains ':' anywhere; checks nothing else.
Result<void, Unwritable> ensure_property(std::string_view name);

// Whether `text` can be written as a `kind` without ending the declaration or the list:
// not blank (Unicode white space), no ')' or ';' at the top level, no `terminators`
// (zero to two ASCII characters) outside strings, and no construct left open.
Result<void, Unwritable> ensure_writable(std::string_view terminators, std::string_view kind,
                                         std::string_view text);

// The source bytes between a declaration's name end and its value start when they hold a
// ':' (for `a  :  b` that is "  :  "); nothing for offsets out of order, off a character
// boundary, or without a colon between them.
std::optional<std::string_view> colon_spacing(std::string_view source, std::size_t name_end,
                                              std::size_t value_start);

// The run of white space immediately before `at`; empty when `at` is beyond the text or the
// run would start or end off a character boundary.
std::string_view whitespace_before(std::string_view text, std::size_t at);

// Whether two property names name the same property: custom properties (`--x`) only when
// byte-for-byte equal, others under ASCII case folding.
bool property_matches(std::string_view a, std::string_view b);

}  // namespace nolda::css::declarations

template <>
struct fmt::formatter<nolda::css::declarations::Unwritable> : fmt::formatter<std::string_view> {
  auto format(const nolda::css::declarations::Unwritable& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
