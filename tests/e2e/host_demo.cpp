// nolda-host-demo PROGRAM: starts the engine program (the path of nolda-backend) under the
// scripted host, plays a short exchange and prints every frame written and read, one line
// of JSON each behind an arrow: "→" for what the host wrote, "←" for what it read.
//
// The exchange: the web view's capability report (a mix of observations, so the merge
// with the engine's own expectations shows), a command the engine does not know, and
// shutdown, whose answer comes last. The engine keeps its data in a temporary folder that
// is removed afterwards. Exit status 0 when the engine answered everything and ended
// cleanly, 1 otherwise.
#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/scripted_host.hpp"

namespace {

namespace fs = std::filesystem;
using nolda_e2e::json;

int fail(std::string_view what) {
  std::fprintf(stderr, "nolda-host-demo: %.*s\n", static_cast<int>(what.size()), what.data());
  return 1;
}

void print_transcript(const nolda_e2e::ScriptedHost& host) {
  for (const auto& line : host.transcript()) {
    bool out = line.direction == nolda_e2e::TranscriptEntry::Direction::ToProgram;
    std::string body = line.body_size ? fmt::format("  (+{} body bytes)", line.body_size) : "";
    fmt::print("{} {}{}\n", out ? "→" : "←", line.json_text, body);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: nolda-host-demo PATH-OF-NOLDA-BACKEND");

  std::string pattern = (fs::temp_directory_path() / "nolda-host-demo-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return fail("could not make a temporary folder");
  fs::path data_dir = pattern;
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  } cleanup{data_dir};

  nolda_e2e::Options options;
  options.program = argv[1];
  options.environment = nolda_e2e::Environment::inherited();
  options.environment.unset_prefixed("NOLDA_").set("NOLDA_APP_DATA_DIR", data_dir.string());
  options.timeout = std::chrono::milliseconds(20'000);
  auto started = nolda_e2e::ScriptedHost::start(options);
  if (!started) return fail(started.error());
  nolda_e2e::ScriptedHost& host = *started;

  int status = 0;
  auto report = host.call("report_platform_capabilities", json(R"({"report":{
      "closedShadowDom":"holds","backdropFilterUnprefixed":"holds","cssWherePseudo":"indeterminate",
      "customProtocolFetch":"holds","cspEvalBlocked":"fails","navigationCancellable":"holds",
      "permissionMediaDeniable":"unobservable","permissionClipboardDeniable":"holds",
      "permissionGeolocationDeniable":"holds"}})"));
  if (!report || !report->ok) status = 1;
  auto unknown = host.call("make_coffee", json(R"({"strength":"double"})"));
  if (!unknown || unknown->ok) status = 1;
  auto shutdown = host.request("shutdown");
  if (!shutdown) status = 1;
  auto ended = host.wait_exit();

  print_transcript(host);
  if (!ended) return fail(ended.error());
  std::string err = host.stderr_text();
  if (!err.empty()) fmt::print("standard error:\n{}", err);
  fmt::print("engine ended with {}\n", ended->exited ? fmt::format("exit status {}", ended->code)
                                                     : fmt::format("signal {}", ended->signal));
  if (!ended->exited || ended->code != 0) status = 1;
  if (!host.frames().empty() && shutdown &&
      host.frames().back().json_text !=
          fmt::format(R"({{"v":1,"type":"response","id":{},"ok":true,"result":null}})",
                      *shutdown)) {
    status = 1;
  }
  return status;
}
