// Subcommands of nolda-inspect register themselves here at start-up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nolda_inspect {

// Runs one subcommand on the whole text of its first argument (a file, or standard input
// for "-") and the arguments after it; prints to stdout and returns the exit code.
using Run = int (*)(std::string_view input, const std::vector<std::string>& args);

// `max_args` is the most arguments the subcommand takes after its input; more is a usage
// error, answered before the subcommand runs. A subcommand reads any further file it names
// itself.
bool register_subcommand(const char* name, const char* usage, Run run, std::size_t max_args = 0);

// `s` with every byte that does not belong to a well-formed UTF-8 character replaced by
// U+FFFD, one replacement per byte, so that the printed JSON stays valid and its texts stay
// comparable byte for byte with the well-formed parts of the file.
std::string valid_utf8(std::string_view s);

}  // namespace nolda_inspect
