#include "nolda/sidecar/moves.hpp"

#include <gtest/gtest.h>

#include "nolda/json/read.hpp"

namespace nolda::sidecar::moves {
namespace {

json::Object doc(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v && v->is_object()) << text;
  return v && v->is_object() ? *v->as_object() : json::Object{};
}

json::Value value(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

TEST(BoardMoves, EntryRule) {
  struct Case {
    const char* entry;
    std::optional<BoardPosition> position;
  };
  const Case cases[] = {
      {R"({"x": 1, "y": 2})", BoardPosition{1, 2}},
      {R"({"y": 2, "x": 1, "w": 5, "note": "a"})", BoardPosition{1, 2}},
      {R"({"x": -5, "y": 2147483647})", BoardPosition{-5, 2147483647}},
      {R"({"x": -2147483648, "y": 0})", BoardPosition{-2147483648, 0}},
      {R"({"x": 2147483648, "y": 0})", std::nullopt},
      {R"({"x": 0, "y": -2147483649})", std::nullopt},
      {R"({"x": 10.5, "y": 4})", std::nullopt},
      {R"({"x": 12.0, "y": 4})", std::nullopt},
      {R"({"x": 1e3, "y": 4})", std::nullopt},
      {R"({"x": "10", "y": 4})", std::nullopt},
      {R"({"x": 10})", std::nullopt},
      {R"({"x": null, "y": 1})", std::nullopt},
      {"[10, 20]", std::nullopt},
      {"7", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(position_of(value(c.entry)), c.position);
  }
}

TEST(BoardMoves, BetweenTwoDocumentsInKeyOrder) {
  const auto earlier = doc(R"({"boards": {"b": {"x": 1, "y": 1}, "a": {"x": 0, "y": 0},
      "d": {"x": 4, "y": 4}, "e": {"x": 1.5, "y": 0}}})");
  const auto later = doc(R"({"boards": {"c": {"x": 2, "y": 2}, "a": {"x": 0, "y": 0},
      "d": {"x": 4, "y": 5, "w": 3}, "e": {"x": 1, "y": 0}}})");
  const std::vector<BoardMove> expected = {
      {"b", BoardPosition{1, 1}, std::nullopt},
      {"c", std::nullopt, BoardPosition{2, 2}},
      {"d", BoardPosition{4, 4}, BoardPosition{4, 5}},
      {"e", std::nullopt, BoardPosition{1, 0}},
  };
  EXPECT_EQ(board_moves(earlier, later), expected);
  EXPECT_TRUE(board_moves(later, later).empty());
  // A section that is not an object places nothing.
  const std::vector<BoardMove> gone = {{"a", BoardPosition{0, 0}, std::nullopt}};
  EXPECT_EQ(board_moves(doc(R"({"boards": {"a": {"x": 0, "y": 0}}})"), doc(R"({"boards": []})")),
            gone);
  EXPECT_TRUE(board_moves(doc(R"({"boards": "x"})"), doc("{}")).empty());
}

TEST(BoardMoves, JoinedKeepsTheFirstBeforeAndTheLastAfter) {
  const BoardPosition p0{0, 0}, p1{1, 1}, p2{2, 2}, p5{5, 5};
  const std::nullopt_t none = std::nullopt;
  struct Case {
    const char* name;
    std::vector<BoardMove> first, following, joined;
  };
  const Case cases[] = {
      {"there and back", {{"a", p0, p5}}, {{"a", p5, p0}}, {}},
      {"added then moved", {{"a", none, p1}}, {{"a", p1, p2}}, {{"a", none, p2}}},
      {"added then removed", {{"a", none, p1}}, {{"a", p1, none}}, {}},
      {"later before is ignored", {{"a", p0, p1}}, {{"a", p5, p2}}, {{"a", p0, p2}}},
      {"apart, in key order", {{"c", p0, p1}}, {{"b", p1, none}}, {{"b", p1, none}, {"c", p0, p1}}},
      {"empty", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(joined_moves(c.first, c.following), c.joined);
  }
}

}  // namespace
}  // namespace nolda::sidecar::moves
