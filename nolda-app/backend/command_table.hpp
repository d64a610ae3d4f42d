// The command table: every command the engine answers, one row each.
//
// A row says where the command's request is read from (the record under `request`,
// named flat keys of `args` in order, the whole `args`, or nothing), where the request
// runs (a lane, a thread of its own, the reader thread, or the reader's own shutdown),
// whether the handler gets a clone of the `Host` handle and the binary body, how the
// answer is made, and the row's arm: the function that reads the request, calls the
// handler and encodes its result. The reader routes with `route_of`; `dispatch` finds
// the row with `find_command` and runs its arm.
//
// The table has 192 rows. Rows whose handler is not built yet answer
// "This command is not available yet."; which rows those are is one list,
// `not_built_commands`, kept in command_table.cpp.
//
// One more row exists outside the 192, only when the environment variable
// NOLDA_E2E_HOOKS is exactly "1": `e2e_ask_host`, through which end-to-end tests make
// the engine ask the host. It is in no list the host can read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "nolda/core/result.hpp"
#include "nolda/json/value.hpp"

namespace nolda_app::backend {

class Host;
struct Dispatched;

// Where a request runs.
enum class Route : std::uint8_t {
  DefaultLane,        // one worker, requests in order
  ResourceLane,       // eight workers
  CompileLane,        // processors minus two, 1 to 4 workers
  MotionPreviewLane,  // one worker, four queued at most
  OwnThread,          // a new thread per request
  Reader,             // answered on the reader thread before the next frame is read
  Shutdown,           // ends the reader loop; never dispatched
};
const char* to_string(Route route);

// Where a row's arm reads its input.
enum class RequestSource : std::uint8_t {
  Request,    // the record under `request` (possibly followed by flat keys)
  FlatKeys,   // named keys of `args`, read in order
  WholeArgs,  // the whole `args` object as one record
  Nothing,    // no input
};
const char* to_string(RequestSource source);

// How one key of `args` is read.
enum class KeyKind : std::uint8_t {
  Record,             // a request record (its name in the row's `record`)
  RequiredString,     // a JSON string; absent or null refused
  RequiredPath,       // a path string; absent or null refused
  OptionalString,     // absent or null reads as none
  OptionalStringSet,  // absent reads as none; a null is refused
  RequiredBool,       // true or false; absent or null refused
  OptionalBool,       // absent or null reads as none
  OptionalBoolSet,    // absent reads as none; a null is refused
  Unsigned,           // a non-negative integer
  List,               // a required JSON array
  AnyValue,           // any JSON value; absent or null reads as none
  Word,               // one word of the owning feature's vocabulary, read with its record
};
const char* to_string(KeyKind kind);

struct FlatKey {
  std::string_view name;
  KeyKind kind;
};

// Whether the handler gets the `Host` handle.
enum class HostUse : std::uint8_t {
  None,    // no Host handle
  Clone,   // a clone, released when the arm ends
  Borrow,  // the caller's own handle, borrowed for the call
};
const char* to_string(HostUse use);

// How the answer is made.
enum class ResultKind : std::uint8_t {
  Record,      // a record written by `value`
  JsonString,  // a JSON string written by `value`
  JsonValue,   // a JSON value the handler built, written by `value`
  Boolean,     // true or false
  Null,        // a fixed null
  Preview,     // JSON plus PNG bytes, by `preview`
  Own,         // the handler writes its whole answer itself
};
const char* to_string(ResultKind kind);

// A row's arm: reads the request from `args` (the dispatcher's private copy, an object),
// calls the handler and encodes its answer, or gives one error sentence.
using Arm = nolda::Result<Dispatched, std::string> (*)(const Host& host,
                                                       const nolda::json::Value& args,
                                                       std::string_view body);

struct CommandRow {
  std::string_view name;  // 4 to 28 bytes, lower-case words joined by underscores
  RequestSource source;
  std::string_view record;        // the request record's name; empty when none is read
  std::span<const FlatKey> keys;  // the keys of `args` read, in order; empty for the
                                  // whole-args and nothing rows
  Route route;                    // animation_options: see `route_of`
  HostUse host;
  bool takes_body;  // one of the twelve commands that accept a binary body
  ResultKind result;
  Arm arm = nullptr;

  bool takes_host() const { return host != HostUse::None; }
};

inline constexpr std::string_view kNotAvailableYet = "This command is not available yet.";

inline constexpr std::size_t kCommandCount = 192;

// The 192 rows, in family order.
std::span<const CommandRow> command_table();

// The row named `name` (compared byte for byte, case-sensitive), or nullptr. The
// `e2e_ask_host` row is found only while NOLDA_E2E_HOOKS is exactly "1".
const CommandRow* find_command(std::string_view name);

// Where the reader sends a request: the row's route; for `animation_options` the compile
// lane when `/args/request/action` of the message is the string "draw", else the default
// lane; the default lane for a name no row has (the dispatcher answers it there).
Route route_of(std::string_view command, const nolda::json::Value& message);

// The commands whose handler is not built yet: the one list of what remains.
std::span<const std::string_view> not_built_commands();
bool is_built(std::string_view command);

// Reads `keys` of `args` in order with the flat-key readers, as a not-built row does
// before it answers; stops at the first failure ("Invalid {key}: {reader's message}") or
// at a record or word key, whose reader comes with its record.
nolda::Result<void, std::string> read_flat_keys(std::span<const FlatKey> keys,
                                                const nolda::json::Value& args);

// True when NOLDA_E2E_HOOKS is exactly "1".
bool e2e_hooks_enabled();

}  // namespace nolda_app::backend
