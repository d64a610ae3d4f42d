// Writing JSON text.
//
// Compact form: no whitespace between tokens, object members in insertion order:
// `{"a":1,"b":[true,null]}`. Canonical form (committed sidecars): keys sorted by their
// bytes, two-space indentation, `"key": value`, `[]` and `{}` for empty containers, and
// a trailing newline.
//
// Strings escape `"` and `\` and the control characters (`\n`, `\r`, `\t`, `\b`, `\f`,
// the others as `\u00xx` in lower-case hex); everything else, non-ASCII text included,
// is written as it is. Integers are written in decimal. Floats are written in the
// shortest form that reads back to the same double, always recognisable as a float:
// `1.0`, `0.5`, `1e16`, `1.5e-7`, `-0.0`. A float that is not finite (NaN, infinity)
// cannot be written: writing fails with a sentence rather than writing `null`.
#pragma once

#include <string>
#include <string_view>

#include "nolda/core/result.hpp"
#include "nolda/json/document.hpp"
#include "nolda/json/value.hpp"

namespace nolda::json {

// The compact text of `value` (a built `Value` or a document's value).
Outcome<std::string> to_compact(View value);
// Appends the compact text of `value` to `out`; on failure `out` holds a partial text.
Result<void, Error> write_compact(View value, std::string& out);
// The canonical text of `value`, trailing newline included.
Outcome<std::string> to_canonical(View value);
// The canonical layout with every object's members in their own order (insertion or
// reading order) instead of sorted: for files whose writers order some levels themselves.
Outcome<std::string> to_pretty(View value);

// The shortest text that reads back as `f`, in the float form above ("NaN", "inf" and
// "-inf" for the floats that cannot be written, as failure sentences show them).
std::string format_float(double f);
// Appends `s` as a quoted, escaped JSON string.
void write_string(std::string_view s, std::string& out);

}  // namespace nolda::json
