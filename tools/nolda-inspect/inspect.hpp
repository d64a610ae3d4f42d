// Subcommands of nolda-inspect register themselves here at start-up, and share the reading
// of inputs and arguments and the printing of answers.
//
// Two shapes of command line:
//   nolda-inspect SUBCOMMAND FILE|- [ARGUMENT...]         the readers (json, page, css, ...):
//                                                         the input is read before they run
//   nolda-inspect SUBCOMMAND DIR [SCRIPT|-]               subcommands on a folder (sidecar):
//                                                         the path is passed on unread
//   nolda-inspect SERVICE OPERATION [ARGUMENT...]         the library services: each operation
//                                                         reads the inputs it names itself
// Exit status: 0 with the answer on standard output, 1 when the service refused (its
// sentence on standard error), 2 for a usage or input error (one sentence on standard
// error).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/json/value.hpp"
#include "nolda/text/edit.hpp"
#include "nolda/text/parse.hpp"
#include "nolda/text/span.hpp"

namespace nolda_inspect {

// Runs one subcommand on the whole text of its first argument (a file, or standard input
// for "-") and the arguments after it; prints to stdout and returns the exit code.
using Run = int (*)(std::string_view input, const std::vector<std::string>& args);

// `max_args` is the most arguments the subcommand takes after its input; more is a usage
// error, answered before the subcommand runs. A subcommand reads any further file it names
// itself, through `read_input`.
bool register_subcommand(const char* name, const char* usage, Run run, std::size_t max_args = 0);

// Runs one subcommand whose first argument names a folder (or another path it opens itself):
// `main` passes that argument on unread, with the arguments after it.
using PathRun = int (*)(const std::string& path, const std::vector<std::string>& args);
bool register_path_subcommand(const char* name, const char* usage, PathRun run,
                              std::size_t max_args = 0);

// Why an operation gave no answer: the sentence for standard error and the exit status.
struct Failure {
  int status = 2;
  std::string sentence;
};
// The service refused: its own sentence, exactly, and exit status 1.
Failure refusal(std::string sentence);
// A usage or input error: exit status 2; the sentence is printed after the command's name.
Failure usage(std::string sentence);

template <class T>
using Got = nolda::Result<T, Failure>;

// One operation of a service. `args` are the arguments after the operation's name, at
// least `min_args` and at most `max_args` of them (checked before it runs). The answer is
// printed as one compact JSON object.
using Operation = Got<nolda::json::Value> (*)(const std::vector<std::string>& args);
bool register_operation(const char* service, const char* operation, const char* usage,
                        Operation run, std::size_t min_args, std::size_t max_args);

// The largest input read, from a file or standard input: the engine's own read cap.
std::uint64_t input_cap();

// The bytes of the input `arg` names, read as the engine reads: a file through the
// safe-file module's regular-file read (a folder, device or FIFO is refused without
// blocking, a file over `input_cap()` without reading it), "-" from standard input up to
// the same cap. Fails with "{arg}: {reason}" ("standard input: ..." for "-").
Got<std::string> read_input(std::string_view arg);

// Hands each line of the script `arg` names (a file, a FIFO, or standard input for "-") to
// `each` as soon as it has arrived, without its line feed, so that a test can feed the
// script while it changes files. Stops early when `each` answers false. A script that
// cannot be opened, a folder, and a line longer than `input_cap()` fail with a usage error.
Got<void> for_each_line(std::string_view arg, const std::function<bool(std::string_view)>& each);

// Writes `value` as one compact JSON line on standard output and flushes it, so that a
// test feeding a script sees each answer at once. False when it cannot be written.
bool print_line(const nolda::json::Value& value);

// Runs the script `script` (as `for_each_line` reads it) one operation a line, blank lines
// skipped, printing each answer with `print_line`. A line `run_line` refuses ends the run:
// its sentence goes to standard error after "nolda-inspect {tool}: " and its status is the
// answer; 0 when every line ran.
int run_script(std::string_view tool, std::string_view script,
               const std::function<Got<nolda::json::Value>(std::string_view)>& run_line);

// A JSON argument: the text itself, or with a leading `@` the input it names (`@FILE`,
// `@-`), read by `read_input`. No JSON text begins with `@`.
Got<std::string> json_argument(std::string_view arg);

// A whole number in decimal, `what` naming it in the usage error.
Got<std::uint64_t> whole_number(std::string_view arg, std::string_view what);

// `s` with every byte that does not belong to a well-formed UTF-8 character replaced by
// U+FFFD, one replacement per byte, so that the printed JSON stays valid and its texts stay
// comparable byte for byte with the well-formed parts of the file.
std::string valid_utf8(std::string_view s);

// Values of the answers.
nolda::json::Value text_value(std::string_view s);  // `valid_utf8` of the text
nolda::json::Value optional_text_value(const std::optional<std::string>& s);  // or null
nolda::json::Value span_value(nolda::Span s);                                 // [start, end]
// An array of the texts of `names`, in their order.
template <class Names>
nolda::json::Value names_value(const Names& names) {
  nolda::json::Value out = nolda::json::Value::array();
  for (const std::string& n : names) out.push(text_value(n));
  return out;
}
// {"span": [start, end], "text": the text of the span in `source`, empty when the span
// does not fit it or cuts a character}; `base` is the offset of `source` in its file
// (spans count from the file's start).
nolda::json::Value spanned_value(std::string_view source, nolda::Span s, std::uint64_t base = 0);
// {"message", "line" (or null), "span", "severity"} of one diagnostic of a reader.
nolda::json::Value diagnostic_value(const nolda::Diagnostic& d);
// {"span": [start, end], "replacement": text}, and a list of them in list order.
nolda::json::Value edit_value(const nolda::Edit& edit);
nolda::json::Value edits_value(const std::vector<nolda::Edit>& edits);

// An edit list given as JSON: an array of {"span": [start, end], "replacement": text}
// (each record may also be written as the array [[start, end], text]), read from
// `json_argument(arg)`; `what` names the argument in a usage error.
Got<std::vector<nolda::Edit>> edits_argument(std::string_view arg, std::string_view what);

}  // namespace nolda_inspect
