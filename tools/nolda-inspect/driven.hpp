// A test's handle on a running nolda-inspect: its script written line by line to a pipe (or
// a FIFO), each answer read with a deadline so that a hang fails instead of blocking.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace nolda_inspect_test {

// The tool running with its standard output on a pipe and its standard error in a file.
// With `script` "-" its standard input is a pipe the test writes the script to; with a FIFO's
// path, the script is that FIFO, and the test writes to it; otherwise the script is a
// plain argument and standard input is empty.
class Driven {
 public:
  Driven(std::vector<std::string> args, const std::string& err_path, const std::string& fifo = "") {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    args.insert(args.begin(), NOLDA_INSPECT_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, NOLDA_INSPECT_PATH, &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
    if (!fifo.empty() && pid_ > 0) {
      ::close(to_);
      to_ = -1;
      // Without blocking: ENXIO until the tool has opened its end.
      for (int tries = 0; tries < 30'000 && to_ < 0; ++tries) {
        to_ = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (to_ < 0) ::usleep(1000);
      }
      if (to_ >= 0) ::fcntl(to_, F_SETFL, 0);
    }
  }
  ~Driven() {
    if (to_ >= 0) ::close(to_);
    if (from_ >= 0) ::close(from_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0 && to_ >= 0; }

  // Sends one line and gives the one line printed for it; nothing after 30 seconds.
  std::optional<std::string> ask(const std::string& line) {
    const std::string sent = line + "\n";
    if (::write(to_, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size()))
      return std::nullopt;
    return next_line();
  }

  // The next line the tool prints on its own (as a first line before any operation).
  std::optional<std::string> read_line() { return next_line(); }

  // Closes the script, and gives what the tool printed after the last answer and its exit
  // status (-1 when it did not end within 30 seconds).
  std::pair<std::string, int> finish() {
    ::close(to_);
    to_ = -1;
    std::string rest = std::move(pending_);
    pending_.clear();
    for (;;) {
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, 30'000) <= 0) return {rest, -1};
      char buf[4096];
      const ssize_t n = ::read(from_, buf, sizeof buf);
      if (n <= 0) break;
      rest.append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return {rest, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }

 private:
  std::optional<std::string> next_line() {
    for (;;) {
      if (const auto end = pending_.find('\n'); end != std::string::npos) {
        std::string answer = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return answer;
      }
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, 30'000) <= 0) return std::nullopt;
      char buf[4096];
      const ssize_t n = ::read(from_, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string pending_;
};

}  // namespace nolda_inspect_test
