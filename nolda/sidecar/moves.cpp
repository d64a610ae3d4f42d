#include "nolda/sidecar/moves.hpp"

#include <cstdint>
#include <limits>
#include <map>
#include <string_view>

namespace nolda::sidecar::moves {

namespace {

std::optional<std::int32_t> coordinate(const json::Value& entry, std::string_view key) {
  const json::Value* v = entry.find(key);
  if (v == nullptr) return std::nullopt;
  // Only the integer kinds: a float never counts, whatever its value.
  if (!v->is_u64() && !v->is_i64()) return std::nullopt;
  const std::optional<std::int64_t> i = v->as_i64();
  if (!i || *i < std::numeric_limits<std::int32_t>::min() ||
      *i > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*i);
}

}  // namespace

std::optional<BoardPosition> position_of(const json::Value& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto x = coordinate(entry, "x");
  if (!x) return std::nullopt;
  const auto y = coordinate(entry, "y");
  if (!y) return std::nullopt;
  return BoardPosition{*x, *y};
}

std::map<std::string, BoardPosition> positions_in(const json::Object& document) {
  std::map<std::string, BoardPosition> out;
  const json::Value* boards = document.find("boards");
  if (boards == nullptr || !boards->is_object()) return out;
  for (const json::Member& m : *boards->as_object())
    if (const auto p = position_of(m.value)) out.insert_or_assign(m.key, *p);
  return out;
}

std::vector<BoardMove> board_moves(const json::Object& earlier, const json::Object& later) {
  const auto before = positions_in(earlier);
  const auto after = positions_in(later);
  std::vector<BoardMove> out;
  // Both maps are in byte order of their keys; walk them together.
  auto b = before.begin();
  auto a = after.begin();
  while (b != before.end() || a != after.end()) {
    if (a == after.end() || (b != before.end() && b->first < a->first)) {
      out.push_back({b->first, b->second, std::nullopt});
      ++b;
    } else if (b == before.end() || a->first < b->first) {
      out.push_back({a->first, std::nullopt, a->second});
      ++a;
    } else {
      if (b->second != a->second) out.push_back({a->first, b->second, a->second});
      ++b;
      ++a;
    }
  }
  return out;
}

std::vector<BoardMove> joined_moves(const std::vector<BoardMove>& first,
                                    const std::vector<BoardMove>& following) {
  std::map<std::string, BoardMove> kept;
  for (const auto* list : {&first, &following}) {
    for (const BoardMove& move : *list) {
      auto [at, inserted] = kept.try_emplace(move.key, move);
      if (!inserted) at->second.after = move.after;
    }
  }
  std::vector<BoardMove> out;
  for (auto& [key, move] : kept)
    if (move.before != move.after) out.push_back(std::move(move));
  return out;
}

}  // namespace nolda::sidecar::moves
