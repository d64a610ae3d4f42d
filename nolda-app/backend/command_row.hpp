// One row of the command table: what a command reads, where it runs, and its arm.
//
// Each feature exports its own rows (`{feature}/commands.hpp`); the server's command
// table joins them. A row says where the command's request is read from (the record
// under `request`, named flat keys of `args` in order, the whole `args`, or nothing),
// where the request runs (a lane, a thread of its own, the reader thread, or the
// reader's own shutdown), whether it accepts a binary body, and its arm: the function
// that reads the request, calls the handler and encodes its result. A row without an
// arm is a command whose handler is not built yet: it reads what can be read now and
// answers "This command is not available yet." (`answer_not_built`).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "nolda-app/backend/error.hpp"
#include "nolda-app/backend/handler.hpp"
#include "nolda/core/result.hpp"
#include "nolda/json/document.hpp"

namespace nolda_app::backend {

class Host;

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

// Where a row's request is read from.
enum class RequestSource : std::uint8_t {
  Request,    // the record under `request` (possibly followed by flat keys)
  FlatKeys,   // named keys of `args`, read in order
  WholeArgs,  // the whole `args` object as one record (the row's `read_args`)
  Nothing,    // no input
};

// How one key of `args` is read.
enum class KeyKind : std::uint8_t {
  Record,             // a request record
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

struct FlatKey {
  std::string_view name;
  KeyKind kind;
};

// A row's arm: reads the request from its record, calls the handler and encodes its
// answer, or gives the error.
using Arm = Answer (*)(const Host& host, const Request& request);
// Reads the whole `args` as the command's record, keeping nothing but the failure.
using ArgsReader = nolda::Result<void, ServerError> (*)(nolda::json::View args);
// Picks a request's route from its `args`, for a command whose route depends on them.
using RouteBy = Route (*)(nolda::json::View args);

struct CommandRow {
  std::string_view name;  // 4 to 28 bytes, lower-case words joined by underscores
  RequestSource source;
  std::span<const FlatKey> keys;  // the keys of `args` read, in order; empty for the
                                  // whole-args and nothing rows
  Route route;
  bool takes_body = false;         // whether the command accepts a binary body
  Arm arm = nullptr;               // null while the handler is not built
  ArgsReader read_args = nullptr;  // the whole-args rows' reader
  RouteBy route_by = nullptr;      // when set, it picks the route instead of `route`
};

// Short names for the columns of the features' row tables, and the keys most rows read.
namespace row {
inline constexpr RequestSource kFromRequest = RequestSource::Request;
inline constexpr RequestSource kFromKeys = RequestSource::FlatKeys;
inline constexpr RequestSource kFromArgs = RequestSource::WholeArgs;
inline constexpr RequestSource kFromNothing = RequestSource::Nothing;
inline constexpr std::span<const FlatKey> kNoKeys{};
inline constexpr Route kDefault = Route::DefaultLane;
inline constexpr Route kResourceLane = Route::ResourceLane;
inline constexpr Route kCompile = Route::CompileLane;
inline constexpr Route kMotion = Route::MotionPreviewLane;
inline constexpr Route kThread = Route::OwnThread;
inline constexpr Route kReader = Route::Reader;
inline constexpr Route kShutdown = Route::Shutdown;
inline constexpr bool kBody = true;
// The record under `request`, alone or followed by the project root the host expects.
inline constexpr FlatKey kRequest[] = {{"request", KeyKind::Record}};
inline constexpr FlatKey kRequestThenRoot[] = {{"request", KeyKind::Record},
                                               {"expectedRoot", KeyKind::RequiredPath}};
}  // namespace row

// Reads `keys` of `args` in order with the flat-key readers, as a not-built row does
// before it answers; stops at the first failure ("Invalid {key}: {reader's message}") or
// at a record or word key, whose reader comes with its record.
nolda::Result<void, ServerError> read_flat_keys(std::span<const FlatKey> keys,
                                                nolda::json::View args);

// What a row without an arm answers: reads what can be read now (its flat keys, or its
// whole arguments as its record), then `NotAvailableYet`. A record under `request` is
// read by its handler's feature, so such rows read nothing yet (nor the flat keys that
// follow the record).
Answer answer_not_built(const CommandRow& row, nolda::json::View args);

}  // namespace nolda_app::backend
