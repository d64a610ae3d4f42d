// The command table: every command the engine answers, one row each.
//
// Each feature exports its own rows (`{feature}/commands.hpp`, see `command_row.hpp` for
// what a row says); the table joins them in the features' order, which is the order the
// host knows them in. The reader routes with `route_of`; `dispatch` finds the row with
// `find_command` and runs its arm. The table has 192 rows; the rows without an arm are
// the commands whose handler is not built yet (`not_built_commands`).
//
// One more row exists outside the 192, only when the environment variable
// NOLDA_E2E_HOOKS is exactly "1": `e2e_ask_host`, through which end-to-end tests make
// the engine ask the host. It is in no list the host can read.
#pragma once

#include <span>
#include <string_view>

#include "nolda-app/backend/command_row.hpp"
#include "nolda-app/backend/handler.hpp"

namespace nolda_app::server {

// The rows, in the table's order.
std::span<const backend::CommandRow> command_table();

// The row named `name` (compared byte for byte, case-sensitive), or nullptr. The
// `e2e_ask_host` row is found only while NOLDA_E2E_HOOKS is exactly "1".
const backend::CommandRow* find_command(std::string_view name);

// Where the reader sends a request: its row's route, or what the row's `route_by` picks
// from the arguments; the default lane for a request without a command name or with a
// name no row has (the dispatcher answers it there).
backend::Route route_of(const backend::Request& request);

// Whether `command` is the name of a row that accepts a binary body.
bool accepts_body(std::string_view command);

// The commands whose handler is not built yet: the one list of what remains.
std::span<const std::string_view> not_built_commands();
bool is_built(std::string_view command);

// True when NOLDA_E2E_HOOKS is exactly "1".
bool e2e_hooks_enabled();

}  // namespace nolda_app::server
