#include "tests/e2e/scripted_host.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"

extern char** environ;

namespace nolda_e2e {

namespace json_ns = nolda::json;
using nolda::Result;

namespace {

std::string errno_text(int error) { return std::strerror(error); }

std::unexpected<std::string> failure(std::string sentence) {
  return std::unexpected<std::string>(std::move(sentence));
}

// Writing into a pipe whose reader has gone must fail with EPIPE rather than end the
// test process, so the host ignores SIGPIPE once for the whole process. The programs it
// spawns get the default disposition back.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

void close_fd(int& fd) noexcept {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::uint32_t read_be32(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         std::uint32_t{b[3]};
}

void append_be32(std::string& out, std::uint32_t n) {
  out.push_back(static_cast<char>((n >> 24) & 0xff));
  out.push_back(static_cast<char>((n >> 16) & 0xff));
  out.push_back(static_cast<char>((n >> 8) & 0xff));
  out.push_back(static_cast<char>(n & 0xff));
}

std::string name_of(std::string_view entry) {
  auto eq = entry.find('=');
  return std::string(entry.substr(0, eq));
}

std::optional<std::uint64_t> u64_at(const json_ns::Value& message, std::string_view key) {
  const json_ns::Value* v = message.find(key);
  if (v == nullptr) return std::nullopt;
  return v->as_u64();
}

bool is_true(const json_ns::Value* v) { return v != nullptr && v->as_bool() == true; }

// What the transcript keeps of a JSON text: all of it up to 16 KiB, then a note.
std::string transcript_json(std::string_view text) {
  constexpr std::size_t kKeep = 16 * 1024;
  if (text.size() <= kKeep) return std::string(text);
  return fmt::format("{}... ({} bytes in all)", text.substr(0, kKeep), text.size());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Environment

Environment Environment::inherited() {
  Environment env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.entries_.emplace_back(*e);
  return env;
}

Environment& Environment::set(std::string_view name, std::string_view value) {
  unset(name);
  entries_.push_back(fmt::format("{}={}", name, value));
  return *this;
}

Environment& Environment::unset(std::string_view name) {
  std::erase_if(entries_, [&](const std::string& e) { return name_of(e) == name; });
  return *this;
}

Environment& Environment::unset_prefixed(std::string_view prefix) {
  std::erase_if(entries_, [&](const std::string& e) { return name_of(e).starts_with(prefix); });
  return *this;
}

std::optional<std::string> Environment::get(std::string_view name) const {
  for (const auto& e : entries_) {
    if (name_of(e) == name) return e.substr(name.size() + 1);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Host replies

HostReply HostReply::result(json_ns::Value result) {
  HostReply r;
  r.kind = Kind::Result;
  r.value = std::move(result);
  return r;
}

HostReply HostReply::no_result() {
  HostReply r;
  r.kind = Kind::Result;
  r.omit_result = true;
  return r;
}

HostReply HostReply::text_body(std::string text) {
  HostReply r;
  r.kind = Kind::Text;
  r.text = std::move(text);
  return r;
}

HostReply HostReply::error(std::optional<std::string> sentence) {
  HostReply r;
  r.kind = Kind::Error;
  r.with_error = sentence.has_value();
  if (sentence) r.text = std::move(*sentence);
  return r;
}

HostReply HostReply::hold() { return HostReply{}; }

HostReply HostReply::raw(json_ns::Value message, std::string body) {
  HostReply r;
  r.kind = Kind::Raw;
  r.value = std::move(message);
  r.text = std::move(body);
  return r;
}

// ---------------------------------------------------------------------------------------
// Helpers

std::string frame_header(std::uint32_t json_length, std::uint32_t body_length) {
  std::string out;
  append_be32(out, json_length);
  append_be32(out, body_length);
  return out;
}

std::string frame_bytes(std::string_view json_text, std::string_view body) {
  std::string out = frame_header(static_cast<std::uint32_t>(json_text.size()),
                                 static_cast<std::uint32_t>(body.size()));
  out.reserve(out.size() + json_text.size() + body.size());
  out.append(json_text);
  out.append(body);
  return out;
}

std::string compact(const json_ns::Value& value) {
  auto text = json_ns::to_compact(value);
  return text ? *std::move(text) : std::string("null");
}

json_ns::Value json(std::string_view text) {
  auto value = json_ns::parse(text);
  if (!value) {
    std::fprintf(stderr, "test JSON does not read: %s: %.*s\n", value.error().to_string().c_str(),
                 static_cast<int>(text.size()), text.data());
    std::abort();
  }
  return *std::move(value);
}

// ---------------------------------------------------------------------------------------
// Starting and ending

Result<ScriptedHost, std::string> ScriptedHost::start(Options options) {
  ignore_sigpipe_once();
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  auto close_all = [&] {
    for (int* p : {in, out, err}) {
      close_fd(p[0]);
      close_fd(p[1]);
    }
  };
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
      (!options.stderr_file && ::pipe2(err, O_CLOEXEC) != 0)) {
    int e = errno;
    close_all();
    return failure(fmt::format("Could not make the pipes: {}", errno_text(e)));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::string stderr_path;
  if (options.stderr_file) {
    stderr_path = options.stderr_file->string();
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  } else {
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  }

  // The program starts with the default SIGPIPE disposition and no blocked signals,
  // whatever this test process did with them.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string program = options.program.string();
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (auto& a : options.arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_entries = options.environment.entries();
  std::vector<char*> envp;
  for (auto& e : env_entries) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    close_all();
    return failure(fmt::format("Could not start {}: {}", program, errno_text(rc)));
  }

  close_fd(in[0]);
  close_fd(out[1]);
  close_fd(err[1]);
  for (int fd : {in[1], out[0], err[0]}) {
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }

  ScriptedHost host;
  host.pid_ = pid;
  host.in_fd_ = in[1];
  host.out_fd_ = out[0];
  host.err_fd_ = err[0];
  host.stderr_file_ = options.stderr_file;
  host.timeout_ = options.timeout;
  return host;
}

void ScriptedHost::reset_moved() noexcept {
  pid_ = -1;
  in_fd_ = -1;
  out_fd_ = -1;
  err_fd_ = -1;
}

ScriptedHost::ScriptedHost(ScriptedHost&& other) noexcept { *this = std::move(other); }

ScriptedHost& ScriptedHost::operator=(ScriptedHost&& other) noexcept {
  if (this == &other) return *this;
  kill_and_reap();
  pid_ = other.pid_;
  in_fd_ = other.in_fd_;
  out_fd_ = other.out_fd_;
  err_fd_ = other.err_fd_;
  out_closed_ = other.out_closed_;
  exit_ = other.exit_;
  stderr_file_ = std::move(other.stderr_file_);
  timeout_ = other.timeout_;
  out_buffer_ = std::move(other.out_buffer_);
  out_pos_ = other.out_pos_;
  err_text_ = std::move(other.err_text_);
  next_request_id_ = other.next_request_id_;
  responses_ = std::move(other.responses_);
  answered_ids_ = std::move(other.answered_ids_);
  events_ = std::move(other.events_);
  host_requests_ = std::move(other.host_requests_);
  host_requests_given_ = other.host_requests_given_;
  host_cancels_ = std::move(other.host_cancels_);
  frames_ = std::move(other.frames_);
  handlers_ = std::move(other.handlers_);
  transcript_ = std::move(other.transcript_);
  other.reset_moved();
  return *this;
}

ScriptedHost::~ScriptedHost() { kill_and_reap(); }

void ScriptedHost::kill_and_reap() noexcept {
  if (pid_ > 0 && !exit_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  close_fd(in_fd_);
  close_fd(out_fd_);
  close_fd(err_fd_);
}

Clock::time_point ScriptedHost::deadline_of(std::optional<Millis> timeout) const {
  return Clock::now() + timeout.value_or(timeout_);
}

// ---------------------------------------------------------------------------------------
// Moving bytes

Result<bool, std::string> ScriptedHost::pump(Clock::time_point deadline, bool want_write) {
  pollfd fds[3];
  nfds_t n = 0;
  int out_index = -1, err_index = -1, in_index = -1;
  if (out_fd_ >= 0) {
    out_index = static_cast<int>(n);
    fds[n++] = {out_fd_, POLLIN, 0};
  }
  if (err_fd_ >= 0) {
    err_index = static_cast<int>(n);
    fds[n++] = {err_fd_, POLLIN, 0};
  }
  if (want_write && in_fd_ >= 0) {
    in_index = static_cast<int>(n);
    fds[n++] = {in_fd_, POLLOUT, 0};
  }
  auto left = std::chrono::ceil<Millis>(deadline - Clock::now());
  int wait_ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1'000'000));
  if (n == 0) {
    if (wait_ms > 0) std::this_thread::sleep_for(Millis(std::min(wait_ms, 10)));
    return false;
  }
  int ready = ::poll(fds, n, wait_ms);
  if (ready < 0) {
    if (errno == EINTR) return false;
    return failure(fmt::format("Could not wait for the program: {}", errno_text(errno)));
  }
  if (ready == 0) return false;
  bool progress = false;
  if (out_index >= 0 && fds[out_index].revents != 0) {
    char buffer[65536];
    for (;;) {
      ssize_t got = ::read(out_fd_, buffer, sizeof buffer);
      if (got > 0) {
        out_buffer_.append(buffer, static_cast<std::size_t>(got));
        progress = true;
        continue;
      }
      if (got == 0) {
        close_fd(out_fd_);
        out_closed_ = true;
        progress = true;
      } else if (errno == EINTR) {
        continue;
      } else if (errno != EAGAIN) {
        close_fd(out_fd_);
        out_closed_ = true;
        progress = true;
      }
      break;
    }
  }
  if (err_index >= 0 && fds[err_index].revents != 0) {
    read_available_stderr();
    progress = true;
  }
  if (in_index >= 0 && fds[in_index].revents != 0) progress = true;
  return progress;
}

void ScriptedHost::read_available_stderr() {
  char buffer[8192];
  while (err_fd_ >= 0) {
    ssize_t got = ::read(err_fd_, buffer, sizeof buffer);
    if (got > 0) {
      err_text_.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && errno == EAGAIN) {
      break;
    } else {
      close_fd(err_fd_);
    }
  }
}

Result<void, std::string> ScriptedHost::write_all(std::string_view bytes,
                                                  Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (in_fd_ < 0) return failure("The program's input is closed.");
    ssize_t wrote = ::write(in_fd_, bytes.data() + done, bytes.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno != EAGAIN) {
      return failure(fmt::format("Could not write to the program after {} of {} bytes: {}", done,
                                 bytes.size(), errno_text(errno)));
    }
    if (Clock::now() >= deadline) {
      return failure(fmt::format("The program did not take {} more bytes in time ({} written).",
                                 bytes.size() - done, done));
    }
    auto pumped = pump(deadline, true);
    if (!pumped) return failure(pumped.error());
  }
  return {};
}

void ScriptedHost::record_sent(std::string_view json_text, std::size_t body_size, bool raw) {
  transcript_.push_back(
      {TranscriptEntry::Direction::ToProgram,
       raw ? fmt::format("({} raw bytes)", body_size) : transcript_json(json_text),
       raw ? 0 : body_size, raw});
}

Result<void, std::string> ScriptedHost::send(const json_ns::Value& message, std::string_view body) {
  auto text = json_ns::to_compact(message);
  if (!text) return failure(fmt::format("The message cannot be written: {}", text.error()));
  return send_text(*text, body);
}

Result<void, std::string> ScriptedHost::send_text(std::string_view json_text,
                                                  std::string_view body) {
  record_sent(json_text, body.size(), false);
  auto deadline = deadline_of(std::nullopt);
  std::string header = frame_header(static_cast<std::uint32_t>(json_text.size()),
                                    static_cast<std::uint32_t>(body.size()));
  if (auto r = write_all(header, deadline); !r) return r;
  if (auto r = write_all(json_text, deadline); !r) return r;
  return write_all(body, deadline);
}

Result<void, std::string> ScriptedHost::send_raw(std::string_view bytes) {
  record_sent({}, bytes.size(), true);
  return write_all(bytes, deadline_of(std::nullopt));
}

Result<std::uint64_t, std::string> ScriptedHost::request(std::string_view command,
                                                         std::optional<json_ns::Value> args,
                                                         std::string_view body) {
  std::uint64_t id = next_request_id_++;
  json_ns::Value message = json_ns::Value::object();
  message.set("v", 1);
  message.set("type", "request");
  message.set("id", id);
  message.set("command", command);
  if (args) message.set("args", *std::move(args));
  if (auto r = send(message, body); !r) return failure(r.error());
  return id;
}

void ScriptedHost::close_stdin() { close_fd(in_fd_); }

void ScriptedHost::close_stdout() {
  close_fd(out_fd_);
  out_closed_ = true;
}

// ---------------------------------------------------------------------------------------
// Reading frames

Result<std::optional<Incoming>, std::string> ScriptedHost::take_frame() {
  std::size_t available = out_buffer_.size() - out_pos_;
  if (available < 8) return std::optional<Incoming>{};
  const char* p = out_buffer_.data() + out_pos_;
  std::uint32_t json_length = read_be32(p);
  std::uint32_t body_length = read_be32(p + 4);
  if (json_length == 0 || json_length > kFrameLimit || body_length > kFrameLimit) {
    return failure(
        fmt::format("The program wrote a bad frame: a JSON length of {} and a body length of {}.",
                    json_length, body_length));
  }
  std::size_t whole = 8 + std::size_t{json_length} + body_length;
  if (available < whole) return std::optional<Incoming>{};
  Incoming frame;
  frame.json_text.assign(p + 8, json_length);
  frame.body.assign(p + 8 + json_length, body_length);
  out_pos_ += whole;
  if (out_pos_ == out_buffer_.size()) {
    out_buffer_.clear();
    out_pos_ = 0;
  } else if (out_pos_ > (1u << 20)) {
    out_buffer_.erase(0, out_pos_);
    out_pos_ = 0;
  }
  auto message = json_ns::parse(frame.json_text);
  if (!message) {
    return failure(fmt::format("The program wrote a bad frame: its JSON does not read ({}): {}",
                               message.error().to_string(), transcript_json(frame.json_text)));
  }
  frame.message = *std::move(message);
  if (const json_ns::Value* type = frame.message.find("type"); type && type->as_string()) {
    frame.type = std::string(*type->as_string());
  }
  return std::optional<Incoming>(std::move(frame));
}

Result<void, std::string> ScriptedHost::handle(const Incoming& frame) {
  auto bad = [&](std::string_view why) {
    return failure(fmt::format("The program wrote a bad frame: {}: {}", why,
                               transcript_json(frame.json_text)));
  };
  const json_ns::Value& m = frame.message;
  if (!m.is_object()) return bad("not an object");
  if (u64_at(m, "v") != 1u) return bad("`v` is not 1");
  // The payload of a response or event: inline, or the body read as JSON text.
  auto payload = [&](std::string_view key, bool& in_body) -> Result<json_ns::Value, std::string> {
    if (is_true(m.find("json"))) {
      in_body = true;
      if (m.find(key) != nullptr) return bad(fmt::format("`json` true beside `{}`", key));
      auto value = json_ns::parse(frame.body);
      if (!value) return bad(fmt::format("its body does not read as JSON ({})", value.error()));
      return *std::move(value);
    }
    in_body = false;
    const json_ns::Value* v = m.find(key);
    return v ? *v : json_ns::Value();
  };

  if (frame.type == "response") {
    Response r;
    auto id = u64_at(m, "id");
    if (!id) return bad("a response without an unsigned `id`");
    r.id = *id;
    const json_ns::Value* ok = m.find("ok");
    if (ok == nullptr || !ok->is_bool()) return bad("a response without a boolean `ok`");
    r.ok = *ok->as_bool();
    if (r.ok) {
      auto result = payload("result", r.in_body);
      if (!result) return failure(result.error());
      r.result = *std::move(result);
      if (!r.in_body) r.binary = frame.body;
    } else {
      const json_ns::Value* error = m.find("error");
      if (error == nullptr || !error->is_string()) return bad("a failed response without `error`");
      r.error = std::string(*error->as_string());
    }
    if (std::find(answered_ids_.begin(), answered_ids_.end(), r.id) != answered_ids_.end()) {
      return bad(fmt::format("a second response to request {}", r.id));
    }
    answered_ids_.push_back(r.id);
    r.frame = frame;
    responses_.emplace(r.id, std::move(r));
    return {};
  }
  if (frame.type == "event") {
    Event e;
    const json_ns::Value* name = m.find("event");
    if (name == nullptr || !name->is_string()) return bad("an event without a name");
    e.name = std::string(*name->as_string());
    auto value = payload("payload", e.in_body);
    if (!value) return failure(value.error());
    e.payload = *std::move(value);
    e.frame = frame;
    events_.push_back(std::move(e));
    return {};
  }
  if (frame.type == "host-request") {
    HostRequest request;
    auto id = u64_at(m, "id");
    const json_ns::Value* command = m.find("command");
    if (!id || command == nullptr || !command->is_string()) {
      return bad("a host request without an unsigned `id` and a `command`");
    }
    request.id = *id;
    request.command = std::string(*command->as_string());
    if (const json_ns::Value* args = m.find("args")) request.args = *args;
    request.frame = frame;
    host_requests_.push_back(request);
    if (auto h = handlers_.find(request.command); h != handlers_.end()) {
      HostReply reply = h->second(request);
      if (reply.kind != HostReply::Kind::Hold) return answer(request.id, reply);
    }
    return {};
  }
  if (frame.type == "host-cancel") {
    auto id = u64_at(m, "id");
    if (!id) return bad("a host cancel without an unsigned `id`");
    host_cancels_.push_back(*id);
    return {};
  }
  return bad("an unknown `type`");
}

Result<void, std::string> ScriptedHost::accept(const Incoming& frame) {
  transcript_.push_back({TranscriptEntry::Direction::FromProgram, transcript_json(frame.json_text),
                         frame.body.size(), false});
  frames_.push_back(frame);
  return handle(frame);
}

Result<Incoming, std::string> ScriptedHost::next_until(Clock::time_point deadline) {
  for (;;) {
    auto taken = take_frame();
    if (!taken) return failure(taken.error());
    if (*taken) {
      Incoming frame = std::move(**taken);
      if (auto r = accept(frame); !r) return failure(r.error());
      return frame;
    }
    if (out_closed_) {
      if (trailing_bytes() != 0) {
        return failure(
            fmt::format("The program's output ended inside a frame ({} bytes).", trailing_bytes()));
      }
      return failure("The program closed its output.");
    }
    if (Clock::now() >= deadline) return failure("No frame came from the program in time.");
    auto pumped = pump(deadline, false);
    if (!pumped) return failure(pumped.error());
  }
}

Result<Incoming, std::string> ScriptedHost::next(std::optional<Millis> timeout) {
  return next_until(deadline_of(timeout));
}

Result<Response, std::string> ScriptedHost::wait_response(std::uint64_t id,
                                                          std::optional<Millis> timeout) {
  auto deadline = deadline_of(timeout);
  for (;;) {
    if (auto it = responses_.find(id); it != responses_.end()) {
      Response r = std::move(it->second);
      responses_.erase(it);
      return r;
    }
    auto frame = next_until(deadline);
    if (!frame) {
      return failure(fmt::format("No response to request {}: {}", id, frame.error()));
    }
  }
}

Result<Response, std::string> ScriptedHost::call(std::string_view command, json_ns::Value args,
                                                 std::optional<Millis> timeout) {
  auto id = request(command, std::move(args));
  if (!id) return failure(id.error());
  return wait_response(*id, timeout);
}

Result<HostRequest, std::string> ScriptedHost::wait_host_request(std::string_view command,
                                                                 std::optional<Millis> timeout) {
  auto deadline = deadline_of(timeout);
  for (;;) {
    while (host_requests_given_ < host_requests_.size()) {
      const HostRequest& r = host_requests_[host_requests_given_++];
      if (command.empty() || r.command == command) return r;
    }
    auto frame = next_until(deadline);
    if (!frame) {
      return failure(fmt::format("No host request {}: {}", command, frame.error()));
    }
  }
}

Result<void, std::string> ScriptedHost::wait_host_cancel(std::uint64_t id,
                                                         std::optional<Millis> timeout) {
  auto deadline = deadline_of(timeout);
  for (;;) {
    if (std::find(host_cancels_.begin(), host_cancels_.end(), id) != host_cancels_.end()) {
      return {};
    }
    auto frame = next_until(deadline);
    if (!frame) return failure(fmt::format("No host cancel for {}: {}", id, frame.error()));
  }
}

Result<void, std::string> ScriptedHost::drain_for(Millis period) {
  auto deadline = Clock::now() + period;
  for (;;) {
    auto frame = next_until(deadline);
    if (frame) continue;
    if (out_closed_ && trailing_bytes() == 0) return {};
    if (Clock::now() >= deadline && frame.error() == "No frame came from the program in time.") {
      return {};
    }
    return failure(frame.error());
  }
}

Result<void, std::string> ScriptedHost::wait_stderr(std::string_view text,
                                                    std::optional<Millis> timeout) {
  if (stderr_file_) return failure("Standard error goes to a file.");
  auto deadline = deadline_of(timeout);
  for (;;) {
    if (err_text_.find(text) != std::string::npos) return {};
    if (err_fd_ < 0) return failure(fmt::format("Standard error ended without \"{}\".", text));
    if (Clock::now() >= deadline) {
      return failure(fmt::format("Standard error did not show \"{}\" in time.", text));
    }
    // Frames that come meanwhile are handled as always.
    for (;;) {
      auto taken = take_frame();
      if (!taken) return failure(taken.error());
      if (!*taken) break;
      if (auto r = accept(**taken); !r) return failure(r.error());
    }
    auto pumped = pump(deadline, false);
    if (!pumped) return failure(pumped.error());
  }
}

bool ScriptedHost::answered(std::uint64_t id) const {
  return std::find(answered_ids_.begin(), answered_ids_.end(), id) != answered_ids_.end();
}

// ---------------------------------------------------------------------------------------
// Host requests

void ScriptedHost::on_host_request(std::string command, HostHandler handler) {
  handlers_[std::move(command)] = std::move(handler);
}

void ScriptedHost::reply_to(std::string command, HostReply reply) {
  on_host_request(std::move(command), [reply](const HostRequest&) { return reply; });
}

Result<void, std::string> ScriptedHost::answer(std::uint64_t id, const HostReply& reply) {
  json_ns::Value message = json_ns::Value::object();
  message.set("v", 1);
  message.set("type", "host-response");
  message.set("id", id);
  switch (reply.kind) {
    case HostReply::Kind::Hold:
      return {};
    case HostReply::Kind::Result:
      message.set("ok", true);
      if (!reply.omit_result) message.set("result", reply.value);
      return send(message);
    case HostReply::Kind::Text:
      message.set("ok", true);
      message.set("text", true);
      return send(message, reply.text);
    case HostReply::Kind::Error:
      message.set("ok", false);
      if (reply.with_error) message.set("error", reply.text);
      return send(message);
    case HostReply::Kind::Raw:
      return send(reply.value, reply.text);
  }
  return {};
}

// ---------------------------------------------------------------------------------------
// The end

Result<ExitStatus, std::string> ScriptedHost::wait_exit(std::optional<Millis> timeout) {
  auto deadline = deadline_of(timeout);
  std::optional<std::string> problem;
  // Read the output to its end, handling frames as always, and standard error with it.
  while (!exit_ && (out_fd_ >= 0 || err_fd_ >= 0 || out_pos_ < out_buffer_.size())) {
    auto taken = take_frame();
    if (!taken) {
      problem = taken.error();
      break;
    }
    if (*taken) {
      if (auto r = accept(**taken); !r) {
        problem = r.error();
        break;
      }
      continue;
    }
    if (out_fd_ < 0 && err_fd_ < 0) break;  // only the cut-short tail of a frame is left
    if (Clock::now() >= deadline) break;
    auto pumped = pump(std::min(deadline, Clock::now() + Millis(50)), false);
    if (!pumped) {
      problem = pumped.error();
      break;
    }
  }
  while (!exit_) {
    int status = 0;
    pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      exit_ = WIFEXITED(status) ? ExitStatus{true, WEXITSTATUS(status), 0}
                                : ExitStatus{false, 0, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
      break;
    }
    if (got < 0 && errno != EINTR) {
      return failure(fmt::format("Could not wait for the program: {}", errno_text(errno)));
    }
    if (Clock::now() >= deadline) {
      kill_and_reap();
      return failure(fmt::format("The program did not end within {} ms; it was killed.",
                                 timeout.value_or(timeout_).count()));
    }
    std::this_thread::sleep_for(Millis(5));
  }
  // Whatever standard error still holds after the exit (without waiting: a process the
  // program started may keep it open).
  read_available_stderr();
  if (problem) return failure(*problem);
  return *exit_;
}

std::string ScriptedHost::stderr_text() const {
  if (!stderr_file_) return err_text_;
  std::ifstream in(*stderr_file_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ScriptedHost::transcript_text() const {
  std::string out;
  for (const auto& e : transcript_) {
    out += e.direction == TranscriptEntry::Direction::ToProgram ? "-> " : "<- ";
    out += e.json_text;
    if (e.body_size != 0) out += fmt::format(" +{} body bytes", e.body_size);
    out += '\n';
  }
  return out;
}

}  // namespace nolda_e2e
