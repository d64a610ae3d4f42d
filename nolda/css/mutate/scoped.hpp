// Changes of one design system's values in `theme.css`: the custom properties declared in
// the system's `[data-design-system="name"]` blocks. Each change is checked (a free name,
// one CSS value, every `var()` defined, no value made from itself) and planned as minimal
// edits with the engine's text shaping. Refusals are sentences shown as they are.
#pragma once

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/css/model.hpp"
#include "nolda/css/mutate/engine.hpp"
#include "nolda/css/mutate/error.hpp"
#include "nolda/css/scope_values.hpp"
#include "nolda/text/indent.hpp"

namespace nolda::css::mutate::scoped {

struct Set {
  std::string name;
  std::string value;
  bool operator==(const Set&) const = default;
};
// A new value; a size (`--text-…`) may bring its line height, written as `--leading-…`.
struct Add {
  std::string name;
  std::string value;
  std::optional<std::string> line_height;
  bool operator==(const Add&) const = default;
};
struct Rename {
  std::string from;
  std::string to;
  bool operator==(const Rename&) const = default;
};
struct Delete {
  std::string name;
  bool operator==(const Delete&) const = default;
};
using ValueChange = std::variant<Set, Add, Rename, Delete>;

// A refusal shown as it is.
struct Message {
  std::string sentence;
  bool operator==(const Message&) const = default;
};

struct ValueError {
  std::variant<MutateError, Message> kind;
  bool operator==(const ValueError&) const = default;

  static ValueError message(std::string sentence) {
    return ValueError{Message{std::move(sentence)}};
  }
  std::string to_string() const;
};

// A new name must be `--` and lower-case letters, digits and hyphens, and not one the
// system already declares.
Result<void, ValueError> ensure_free(const model::Stylesheet& sheet, std::string_view system,
                                     std::string_view name);

// The system's own winning declaration of `name`.
Result<model::Declaration, ValueError> own(const model::Stylesheet& sheet, std::string_view system,
                                           std::string_view name);

// One CSS value: no control character, no comment, and writable inside a block.
Result<void, ValueError> ensure_one_value(std::string_view value);

// Every `var()` without a fallback in `value` names a value the system has (its own or the
// root's).
Result<void, ValueError> ensure_defined(const model::Stylesheet& sheet, std::string_view system,
                                        std::string_view value);

// The changed value (the name `change` sets, adds or renames to) does not reach itself
// through the `var()` uses of the values it is made of. `values` are the system's values
// read after the change.
Result<void, ValueError> ensure_made_of_others(const scope_values::Values& values,
                                               const ValueChange& change);

// Where a declaration ending at `offset` really ends: after a `/* note */` on the same line
// when one follows (spaces and tabs only between), else `offset`.
ByteOffset after_its_note(std::string_view source, ByteOffset offset);

// Checks and plans one change of the values of `system`, splices it, and checks the result
// read again. New values go into the system's last block. A sheet whose read was not clean
// is refused with `Unparsed`.
Result<engine::Planned, ValueError> plan(const text::indent::Indent& indent,
                                         const model::Stylesheet& sheet, std::string_view system,
                                         const ValueChange& change);

// The sentences of the refusals.
inline constexpr std::string_view kNameRule =
    "A name is -- and lower-case letters, numbers and hyphens.";
inline constexpr std::string_view kNotOneValue = "That is not one CSS value.";
inline constexpr std::string_view kNoRootBlock = "theme.css has no :root block.";

}  // namespace nolda::css::mutate::scoped

template <>
struct fmt::formatter<nolda::css::mutate::scoped::ValueError> : fmt::formatter<std::string_view> {
  auto format(const nolda::css::mutate::scoped::ValueError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
