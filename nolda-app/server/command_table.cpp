#include "nolda-app/server/command_table.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "nolda-app/agents/commands.hpp"
#include "nolda-app/application/commands.hpp"
#include "nolda-app/backend/host_call.hpp"
#include "nolda-app/board_preview_store/commands.hpp"
#include "nolda-app/canvas_edits/commands.hpp"
#include "nolda-app/canvas_pages/commands.hpp"
#include "nolda-app/components/commands.hpp"
#include "nolda-app/design_systems/commands.hpp"
#include "nolda-app/made_systems/commands.hpp"
#include "nolda-app/motion/commands.hpp"
#include "nolda-app/project_files/commands.hpp"
#include "nolda-app/publications/commands.hpp"
#include "nolda-app/scenes/commands.hpp"
#include "nolda-app/sharing/commands.hpp"
#include "nolda-app/vectors/commands.hpp"

namespace nolda_app::server {

namespace {

using backend::Answer;
using backend::CommandRow;
using backend::FlatKey;
using backend::Host;
using backend::KeyKind;
using backend::Request;
using nolda::json::Value;
using Rows = std::span<const CommandRow> (*)();

// The features whose rows make up the table, in the table's order.
constexpr Rows kFeatures[] = {
    &application::commands::rows,
    &design_systems::commands::rows,
    &project_files::commands::rows,
    &canvas_pages::commands::rows,
    &canvas_edits::commands::rows,
    &components::commands::rows,
    &made_systems::commands::rows,
    &motion::commands::rows,
    &scenes::commands::rows,
    &vectors::commands::rows,
    &publications::commands::rows,
    &sharing::commands::rows,
    &board_preview_store::commands::rows,
    &agents::commands::rows,
};

const std::vector<CommandRow>& joined_rows() {
  static const std::vector<CommandRow> rows = [] {
    std::vector<CommandRow> all;
    for (Rows feature : kFeatures) {
      std::span<const CommandRow> own = feature();
      all.insert(all.end(), own.begin(), own.end());
    }
    return all;
  }();
  return rows;
}

// ---------------------------------------------------------------------------------------
// The end-to-end test seam: asks the host what the test says, answers the host's answer.

// Budgets beyond this are cut to it, so the conversion to nanoseconds cannot overflow.
constexpr std::uint64_t kLongestTestBudgetMs = 24ull * 60 * 60 * 1000;

Answer e2e_ask_host(const Host& host, const Request& request) {
  const nolda::json::View args = request.args;
  std::string command = NOLDA_TRY(backend::required_string(args, "command"));
  std::optional<Value> given = NOLDA_TRY(backend::field<std::optional<Value>>(args, "args"));
  std::uint64_t budget_ms = NOLDA_TRY(backend::field<std::uint64_t>(args, "budgetMs"));
  budget_ms = std::min(budget_ms, kLongestTestBudgetMs);
  backend::HostAnswer answer =
      backend::ask(host, command, given ? std::move(*given) : Value::object(), nullptr,
                   std::chrono::milliseconds(budget_ms));
  if (!answer) return nolda::fail(std::move(answer.error()));
  return backend::answered(backend::value(*answer));
}

constexpr FlatKey kE2eAskHostKeys[] = {{"command", KeyKind::RequiredString},
                                       {"args", KeyKind::AnyValue},
                                       {"budgetMs", KeyKind::Unsigned}};
constexpr CommandRow kE2eAskHost = {.name = "e2e_ask_host",
                                    .source = backend::RequestSource::FlatKeys,
                                    .keys = kE2eAskHostKeys,
                                    .route = backend::Route::DefaultLane,
                                    .arm = &e2e_ask_host};

// ---------------------------------------------------------------------------------------
// Lookup: by length first, then by bytes.

bool shorter_or_before(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

const std::vector<const CommandRow*>& lookup_order() {
  static const std::vector<const CommandRow*> order = [] {
    std::vector<const CommandRow*> rows;
    for (const CommandRow& row : joined_rows()) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](const CommandRow* a, const CommandRow* b) {
      return shorter_or_before(a->name, b->name);
    });
    return rows;
  }();
  return order;
}

constexpr std::size_t kShortestName = 4;
constexpr std::size_t kLongestName = 28;

}  // namespace

std::span<const CommandRow> command_table() { return joined_rows(); }

const CommandRow* find_command(std::string_view name) {
  if (name.size() >= kShortestName && name.size() <= kLongestName) {
    const auto& order = lookup_order();
    auto it = std::lower_bound(order.begin(), order.end(), name,
                               [](const CommandRow* row, std::string_view wanted) {
                                 return shorter_or_before(row->name, wanted);
                               });
    if (it != order.end() && (*it)->name == name) return *it;
  }
  if (name == kE2eAskHost.name && e2e_hooks_enabled()) return &kE2eAskHost;
  return nullptr;
}

backend::Route route_of(const Request& request) {
  const CommandRow* row = request.command ? find_command(*request.command) : nullptr;
  if (row == nullptr) return backend::Route::DefaultLane;
  return row->route_by != nullptr ? row->route_by(request.args) : row->route;
}

bool accepts_body(std::string_view command) {
  const CommandRow* row = find_command(command);
  return row != nullptr && row->takes_body;
}

std::span<const std::string_view> not_built_commands() {
  // What remains: every row without an arm, in table order. Building a handler means
  // giving its row an arm in the feature's own rows.
  static const std::vector<std::string_view> kNotBuiltYet = [] {
    std::vector<std::string_view> names;
    for (const CommandRow& row : joined_rows())
      if (row.arm == nullptr) names.push_back(row.name);
    return names;
  }();
  return kNotBuiltYet;
}

bool is_built(std::string_view command) {
  const CommandRow* row = find_command(command);
  return row != nullptr && row->arm != nullptr;
}

bool e2e_hooks_enabled() {
  const char* hooks = std::getenv("NOLDA_E2E_HOOKS");
  return hooks != nullptr && std::string_view(hooks) == "1";
}

}  // namespace nolda_app::server
