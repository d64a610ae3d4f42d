// Subcommands of nolda-inspect register themselves here at start-up.
#pragma once

#include <string>
#include <string_view>

namespace nolda_inspect {

// Runs one subcommand on the whole input text; prints to stdout and returns the exit code.
using Run = int (*)(std::string_view input);

bool register_subcommand(const char* name, const char* usage, Run run);

}  // namespace nolda_inspect
