// A scripted desktop host for end-to-end tests of programs that speak the engine's frame
// protocol on their standard input and output.
//
// `ScriptedHost::start` spawns a program with `posix_spawn` (an argument vector and a
// chosen environment, never a shell string), its standard input and output as pipes and
// its standard error captured into a buffer or written to a file. The test then plays the
// desktop host:
//
//   host.send(message, body)         writes one frame (8-byte header: two big-endian u32
//                                    lengths, the JSON text, then the body)
//   host.send_text(json, body)       the same with JSON text written exactly as given
//   host.send_raw(bytes)             any bytes at all, for broken and cut-short frames
//   host.request(command, args)      writes a request with the next request id
//   host.wait_response(id)           reads frames until the response to `id` came
//   host.call(command, args)         request + wait_response
//   host.next()                      the next frame of the program, whatever it is
//   host.close_stdin()               the end of input
//   host.wait_exit()                 reads everything that is left, then reaps the program
//
// A test reads like the exchange it plays:
//
//   Options options{.program = NOLDA_BACKEND_PATH};
//   options.environment.set("NOLDA_APP_DATA_DIR", folder);
//   auto host = ScriptedHost::start(std::move(options));          // check it started
//   host->reply_to("maximize", HostReply::result(nullptr));       // answer host requests
//   auto opened = host->call("open_project", json(R"({"request":{"root":"/p"}})"));
//   auto id = host->request("shutdown");
//   auto status = host->wait_exit();   // ExitStatus::with_code(0); host->stderr_text() == ""
//
// Every frame the program writes is read, checked and handled the same way, whichever
// call reads it: a response is kept for `wait_response` (its result read from the body
// when it says `json` true), an event and a host cancel are recorded, and a host request
// is recorded and answered through the handler registered for its command
// (`on_host_request`), or left unanswered for the test to answer with `answer`. The whole
// exchange is kept in order in `transcript`.
//
// Time: every wait has a deadline (`Options::timeout` unless a call names its own), so a
// test never hangs on a program that stopped talking; a missed deadline is a failure
// sentence, not a hang. Writing waits for room in the pipe and reads the program's output
// meanwhile, so a program that writes while the host writes cannot deadlock either.
//
// Threads: one ScriptedHost is used by one thread at a time; it starts no threads of its
// own. The destructor kills a program that is still running and reaps it.
//
// Request ids: a second response to one id is taken for a fault of the program (it
// answers every request once), so a test does not reuse ids; `request` counts them up.
//
// Failures are sentences (`nolda::Result<T, std::string>`); the program writing something
// that is not a frame of the protocol is one of them ("The program wrote a bad frame: ...").
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/json/value.hpp"

namespace nolda_e2e {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// The largest JSON length and body length of one frame (64 MiB); each on its own.
inline constexpr std::uint32_t kFrameLimit = 67'108'864;
// A result or payload text at least this long travels in the body with `json` true.
inline constexpr std::size_t kInlineLimit = 65'536;

// A process environment: "NAME=value" entries, built from this process's own or from
// nothing, then changed.
class Environment {
 public:
  // An empty environment.
  Environment() = default;
  // A copy of this process's environment.
  static Environment inherited();

  // Sets `name` to `value` (replacing an entry of that name).
  Environment& set(std::string_view name, std::string_view value);
  // Removes `name`; nothing when absent.
  Environment& unset(std::string_view name);
  // Removes every variable whose name starts with `prefix`.
  Environment& unset_prefixed(std::string_view prefix);
  // The value of `name`, when set.
  std::optional<std::string> get(std::string_view name) const;
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

struct Options {
  std::filesystem::path program;
  // The arguments after the program's own name (argv[0] is the program path).
  std::vector<std::string> arguments;
  Environment environment = Environment::inherited();
  // Where standard error goes: a file (created or truncated) when given, otherwise a pipe
  // that the host reads into `stderr_text()`.
  std::optional<std::filesystem::path> stderr_file;
  // The deadline of every wait that names none.
  Millis timeout{30'000};
};

// One frame as it came from the program.
struct Incoming {
  std::string json_text;       // the JSON bytes exactly as written
  nolda::json::Value message;  // the JSON text read
  std::string body;            // the binary body
  std::string type;            // `type` when it is a string, else empty
};

// A response, matched by its id.
struct Response {
  std::uint64_t id = 0;
  bool ok = false;
  // The result: inline under `result`, or read from the body when `json` is true.
  nolda::json::Value result;
  // `error` when `ok` is false.
  std::string error;
  // True when the result travelled in the body (`json` true).
  bool in_body = false;
  // Binary result bytes: the body of a response whose result is inline.
  std::string binary;
  Incoming frame;
};

struct Event {
  std::string name;
  nolda::json::Value payload;
  bool in_body = false;
  Incoming frame;
};

struct HostRequest {
  std::uint64_t id = 0;
  std::string command;
  nolda::json::Value args;
  Incoming frame;
};

// The host's answer to a host request.
struct HostReply {
  enum class Kind { Result, Text, Error, Hold, Raw };
  Kind kind = Kind::Hold;
  nolda::json::Value value;  // Result: the result; Raw: the whole message to write
  std::string text;          // Text: the body; Error: the error; Raw: the body
  bool with_error = true;    // Error: false leaves `error` out
  bool omit_result = false;  // Result: true leaves `result` out

  // `ok` true with `result`.
  static HostReply result(nolda::json::Value result);
  // `ok` true without `result` (which the engine reads as null).
  static HostReply no_result();
  // `ok` true, `text` true, the text as the body.
  static HostReply text_body(std::string text);
  // `ok` false with `error` the sentence, or without `error` when none is given.
  static HostReply error(std::optional<std::string> sentence);
  // No answer now; the test answers later with `ScriptedHost::answer`, or never.
  static HostReply hold();
  // A message written exactly as given (`id` included by the caller), with a body.
  static HostReply raw(nolda::json::Value message, std::string body = {});
};

using HostHandler = std::function<HostReply(const HostRequest&)>;

// One line of the exchange, in order.
struct TranscriptEntry {
  enum class Direction { ToProgram, FromProgram };
  Direction direction;
  std::string json_text;  // for raw bytes written: a short description
  std::size_t body_size = 0;
  bool raw = false;  // bytes written by send_raw
};

// How the program ended.
struct ExitStatus {
  bool exited = false;  // ended by returning or exit(); otherwise by a signal
  int code = 0;         // the exit status when `exited`
  int signal = 0;       // the signal otherwise
  bool operator==(const ExitStatus&) const = default;
  static ExitStatus with_code(int code) { return {true, code, 0}; }
};

class ScriptedHost {
 public:
  // Spawns the program. Fails with a sentence when the pipes or the process cannot be
  // made (a program that does not exist fails here).
  static nolda::Result<ScriptedHost, std::string> start(Options options);

  ScriptedHost(ScriptedHost&& other) noexcept;
  ScriptedHost& operator=(ScriptedHost&& other) noexcept;
  ScriptedHost(const ScriptedHost&) = delete;
  ScriptedHost& operator=(const ScriptedHost&) = delete;
  // Kills the program when it still runs, reaps it and closes the pipes.
  ~ScriptedHost();

  pid_t pid() const { return pid_; }

  // ----- writing (each write has the default deadline)

  // One frame: the compact text of `message`, then `body`.
  nolda::Result<void, std::string> send(const nolda::json::Value& message,
                                        std::string_view body = {});
  // One frame whose JSON part is `json_text` exactly as given.
  nolda::Result<void, std::string> send_text(std::string_view json_text,
                                             std::string_view body = {});
  // Bytes as they are, with no header: broken frames, headers cut short.
  nolda::Result<void, std::string> send_raw(std::string_view bytes);
  // A request `{"v":1,"type":"request","id":...,"command":...,"args":...}` with the next
  // request id (counting from 1), `args` left out when it is nullopt. Gives the id.
  nolda::Result<std::uint64_t, std::string> request(
      std::string_view command,
      std::optional<nolda::json::Value> args = nolda::json::Value::object(),
      std::string_view body = {});
  // The id the next `request` will use, and a way to choose it.
  std::uint64_t next_request_id() const { return next_request_id_; }
  void set_next_request_id(std::uint64_t id) { next_request_id_ = id; }
  // Ends the program's input.
  void close_stdin();
  // Stops reading the program's output and closes it: the program's later writes fail
  // (with EPIPE, or SIGPIPE when it does not ignore that signal). What was read stays.
  void close_stdout();
  bool stdin_open() const { return in_fd_ >= 0; }

  // ----- reading

  // The next frame the program writes, handled as every frame is (see above). Fails when
  // the deadline passes, when the program's output ends ("The program closed its
  // output."), or when the program writes a bad frame.
  nolda::Result<Incoming, std::string> next(std::optional<Millis> timeout = std::nullopt);
  // Reads frames until the response to `id` has come; gives it (it is then forgotten).
  nolda::Result<Response, std::string> wait_response(std::uint64_t id,
                                                     std::optional<Millis> timeout = std::nullopt);
  // `request` then `wait_response`.
  nolda::Result<Response, std::string> call(std::string_view command,
                                            nolda::json::Value args = nolda::json::Value::object(),
                                            std::optional<Millis> timeout = std::nullopt);
  // Reads frames until a host request for `command` (any command when empty) has come
  // that was not given out before; gives it.
  nolda::Result<HostRequest, std::string> wait_host_request(
      std::string_view command = {}, std::optional<Millis> timeout = std::nullopt);
  // Reads frames until a host cancel for `id` has come.
  nolda::Result<void, std::string> wait_host_cancel(std::uint64_t id,
                                                    std::optional<Millis> timeout = std::nullopt);
  // Reads whatever the program writes during `period` (frames are handled as usual).
  // Ends early without failure when the program closes its output.
  nolda::Result<void, std::string> drain_for(Millis period);

  // Reads until standard error holds `text` (frames are handled as usual meanwhile).
  // Only when standard error is piped; fails when it ends or the deadline passes first.
  nolda::Result<void, std::string> wait_stderr(std::string_view text,
                                               std::optional<Millis> timeout = std::nullopt);

  // Responses read but not yet taken by `wait_response`, by id.
  const std::map<std::uint64_t, Response>& unclaimed_responses() const { return responses_; }
  // Whether a response to `id` was ever read (taken or not).
  bool answered(std::uint64_t id) const;
  // Every event, host request and host cancel read so far, in order.
  const std::vector<Event>& events() const { return events_; }
  const std::vector<HostRequest>& host_requests() const { return host_requests_; }
  const std::vector<std::uint64_t>& host_cancels() const { return host_cancels_; }
  // Every frame of the program, in order, as read.
  const std::vector<Incoming>& frames() const { return frames_; }

  // ----- host requests

  // Answers every later host request for `command` with `handler` (run on the calling
  // thread, while frames are read). Without a handler a host request waits for `answer`.
  void on_host_request(std::string command, HostHandler handler);
  // Answers every later host request for `command` with the same reply.
  void reply_to(std::string command, HostReply reply);
  // Writes the answer to host request `id`.
  nolda::Result<void, std::string> answer(std::uint64_t id, const HostReply& reply);

  // ----- the end

  // Reads the program's output to its end, then waits for it to exit. A program that has
  // not ended by the deadline is killed and the sentence says so.
  nolda::Result<ExitStatus, std::string> wait_exit(std::optional<Millis> timeout = std::nullopt);
  // Standard error as read so far (all of it after `wait_exit`); the file's content when
  // it went to a file.
  std::string stderr_text() const;
  // Output bytes after the last whole frame, when the output ended inside one.
  std::size_t trailing_bytes() const { return out_buffer_.size() - out_pos_; }

  const std::vector<TranscriptEntry>& transcript() const { return transcript_; }
  // The transcript as lines: "-> {json}" for what the host wrote, "<- {json}" for what it
  // read, " +N body bytes" behind a frame with a body.
  std::string transcript_text() const;

  Millis default_timeout() const { return timeout_; }

 private:
  ScriptedHost() = default;
  void reset_moved() noexcept;
  Clock::time_point deadline_of(std::optional<Millis> timeout) const;
  // Writes all of `bytes` by the deadline, reading output meanwhile.
  nolda::Result<void, std::string> write_all(std::string_view bytes, Clock::time_point deadline);
  // Waits until output is readable or the deadline passes, then reads what is there.
  // Gives false when the deadline passed with nothing new.
  nolda::Result<bool, std::string> pump(Clock::time_point deadline, bool want_write);
  void read_available_stderr();
  // Takes one whole frame out of the output buffer when there is one.
  nolda::Result<std::optional<Incoming>, std::string> take_frame();
  // Records a frame in the transcript and the frame list, then handles it.
  nolda::Result<void, std::string> accept(const Incoming& frame);
  nolda::Result<void, std::string> handle(const Incoming& frame);
  nolda::Result<Incoming, std::string> next_until(Clock::time_point deadline);
  void record_sent(std::string_view json_text, std::size_t body_size, bool raw);
  void kill_and_reap() noexcept;

  pid_t pid_ = -1;
  int in_fd_ = -1;   // the program's standard input (we write)
  int out_fd_ = -1;  // the program's standard output (we read)
  int err_fd_ = -1;  // the program's standard error, when piped
  bool out_closed_ = false;
  std::optional<ExitStatus> exit_;
  std::optional<std::filesystem::path> stderr_file_;
  Millis timeout_{30'000};

  std::string out_buffer_;
  std::size_t out_pos_ = 0;
  std::string err_text_;

  std::uint64_t next_request_id_ = 1;
  std::map<std::uint64_t, Response> responses_;
  std::vector<std::uint64_t> answered_ids_;
  std::vector<Event> events_;
  std::vector<HostRequest> host_requests_;
  std::size_t host_requests_given_ = 0;
  std::vector<std::uint64_t> host_cancels_;
  std::vector<Incoming> frames_;
  std::map<std::string, HostHandler, std::less<>> handlers_;
  std::vector<TranscriptEntry> transcript_;
};

// ----- frame building helpers, for tests that write unusual frames

// The 8-byte header of a frame with these lengths.
std::string frame_header(std::uint32_t json_length, std::uint32_t body_length);
// A whole frame of `json_text` and `body`.
std::string frame_bytes(std::string_view json_text, std::string_view body = {});
// The compact JSON text of `value`; a value that cannot be written gives "null".
std::string compact(const nolda::json::Value& value);
// Reads JSON text written inline in a test; aborts the test process on text that does
// not read (a mistake in the test itself).
nolda::json::Value json(std::string_view text);

}  // namespace nolda_e2e
