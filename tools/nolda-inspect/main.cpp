// nolda-inspect SUBCOMMAND FILE|- [ARGUMENT...]
// nolda-inspect SUBCOMMAND DIR [ARGUMENT...]
// nolda-inspect SERVICE OPERATION [ARGUMENT...]
//
// A subcommand gets the bytes of its input (a file, or standard input for "-") and the
// arguments after it, unless it registered that its first argument names a folder (or
// another path it opens itself): that argument is then passed on unread. A service
// operation gets its arguments and reads the inputs it names itself. Every input is read as
// the engine reads files: a regular file within the engine's read cap, or standard input
// within the same cap; a folder, device or FIFO, a missing file and one over the cap are
// refused with one sentence and exit status 2. Without
// arguments, or with unknown ones, the usage of every subcommand and operation is printed
// (the full list with what each prints is in CMakeLists.txt beside this file).
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/json/write.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

struct Subcommand {
  const char* usage;
  Run run;  // null for a subcommand on a path
  std::size_t max_args;
  PathRun path_run = nullptr;
};
struct Op {
  const char* usage;
  Operation run;
  std::size_t min_args;
  std::size_t max_args;
};

std::map<std::string, Subcommand>& subcommands() {
  static std::map<std::string, Subcommand> table;
  return table;
}
std::map<std::string, std::map<std::string, Op>>& services() {
  static std::map<std::string, std::map<std::string, Op>> table;
  return table;
}

int print_usage(const std::string* only_service = nullptr) {
  std::fprintf(stderr, "usage:\n");
  if (only_service == nullptr) {
    for (const auto& [name, s] : subcommands())
      std::fprintf(stderr, "  nolda-inspect %s %s\n", name.c_str(), s.usage);
  }
  for (const auto& [service, ops] : services()) {
    if (only_service != nullptr && service != *only_service) continue;
    for (const auto& [op, o] : ops)
      std::fprintf(stderr, "  nolda-inspect %s %s %s\n", service.c_str(), op.c_str(), o.usage);
  }
  return 2;
}

int report(std::string_view command, const Failure& failure) {
  if (failure.status == 1) {
    std::fprintf(stderr, "%s\n", failure.sentence.c_str());
  } else {
    std::fprintf(stderr, "nolda-inspect %.*s: %s\n", static_cast<int>(command.size()),
                 command.data(), failure.sentence.c_str());
  }
  return failure.status;
}

int run_operation(const Op& op, const std::string& command, const std::vector<std::string>& args) {
  if (args.size() < op.min_args || args.size() > op.max_args) {
    std::fprintf(stderr, "nolda-inspect %s: usage: nolda-inspect %s %s\n", command.c_str(),
                 command.c_str(), op.usage);
    return 2;
  }
  const Got<nolda::json::Value> answer = op.run(args);
  if (!answer) return report(command, answer.error());
  nolda::Outcome<std::string> written = nolda::json::to_compact(*answer);
  if (!written) return report(command, usage(written.error().message));
  written->push_back('\n');
  std::fwrite(written->data(), 1, written->size(), stdout);
  return 0;
}

}  // namespace

bool register_subcommand(const char* name, const char* usage, Run run, std::size_t max_args) {
  subcommands().emplace(name, Subcommand{usage, run, max_args});
  return true;
}

bool register_path_subcommand(const char* name, const char* usage, PathRun run,
                              std::size_t max_args) {
  subcommands().emplace(name, Subcommand{usage, nullptr, max_args, run});
  return true;
}

bool register_operation(const char* service, const char* operation, const char* usage,
                        Operation run, std::size_t min_args, std::size_t max_args) {
  services()[service].emplace(operation, Op{usage, run, min_args, max_args});
  return true;
}

}  // namespace nolda_inspect

int main(int argc, char** argv) {
  using namespace nolda_inspect;
  if (argc < 3) return print_usage();
  const std::string name = argv[1];
  const std::vector<std::string> rest(argv + 2, argv + argc);

  // A name may be both a service and a subcommand on a path (`project`): an operation of
  // the service is taken as such, anything else as the path.
  const auto subcommand = subcommands().find(name);
  if (const auto service = services().find(name); service != services().end()) {
    if (const auto op = service->second.find(rest[0]); op != service->second.end()) {
      const std::vector<std::string> args(rest.begin() + 1, rest.end());
      return run_operation(op->second, name + " " + rest[0], args);
    }
    if (subcommand == subcommands().end()) return print_usage(&name);
  }

  if (subcommand == subcommands().end() || rest.size() - 1 > subcommand->second.max_args)
    return print_usage();
  if (subcommand->second.path_run != nullptr)
    return subcommand->second.path_run(rest[0], {rest.begin() + 1, rest.end()});
  const Got<std::string> input = read_input(rest[0]);
  if (!input) return report(name, input.error());
  const std::vector<std::string> args(rest.begin() + 1, rest.end());
  return subcommand->second.run(*input, args);
}
