#include "nolda-app/backend/held.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "nolda/json/read.hpp"

namespace nolda_app::backend::held {
namespace {

using nolda::json::Value;
using namespace std::chrono_literals;

Value parse(std::string_view text) {
  auto value = nolda::json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::move(*value) : Value();
}

TEST(HeldNamedPages, CollectsPathStringsDepthFirstKeepingRepeats) {
  struct Case {
    const char* args;
    std::vector<std::string> pages;
  };
  const Case cases[] = {
      {R"({})", {}},
      {R"({"request":[{"pagePath":"a.html"},{"path":5},{"path":"b.html"}]})", {"a.html", "b.html"}},
      {R"({"path":"x.html","request":{"pagePath":"x.html","more":[["y.html",{"path":"z.html"}]]}})",
       {"x.html", "x.html", "z.html"}},
      // A non-string value under `path` is searched too.
      {R"({"path":{"pagePath":"inner.html","path":["no"]}})", {"inner.html"}},
      // Only the exact keys count; strings elsewhere are not pages.
      {R"({"Path":"a","page_path":"b","paths":["c"],"id":"path","pagepath":"d"})", {}},
      // Nothing is decoded or normalised.
      {R"({"path":"./a%20b.html","pagePath":""})", {"./a%20b.html", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::vector<std::string> pages;
    named_pages(parse(c.args), pages);
    EXPECT_EQ(pages, c.pages);
  }

  // Appends to what the list already holds; a bare string or array is walked as a value.
  std::vector<std::string> pages = {"kept"};
  named_pages(parse(R"([{"path":"p"},"path",[{"pagePath":"q"}]])"), pages);
  EXPECT_EQ(pages, (std::vector<std::string>{"kept", "p", "q"}));
}

TEST(HeldKeys, StyleKeysStartWithNulAndStyleColon) {
  EXPECT_EQ(style_key("theme.css"), std::string("\0style:theme.css", 16));
  struct Case {
    std::string key;
    bool style;
  };
  const Case cases[] = {
      {std::string("\0style:a.css", 12), true},
      {std::string("\0style:", 7), true},
      {"style:a.css", false},
      {std::string("\0styl", 5), false},
      {std::string("\0Style:a.css", 12), false},
      {std::string(" style:a.css"), false},
      {"a.html", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.empty() || c.key[0] != '\0' ? c.key : "NUL" + c.key.substr(1));
    EXPECT_EQ(is_style_key(c.key), c.style);
  }
}

// A held item for the store: the newest wins, as for held outside changes.
struct Item {
  std::string what;
  bool operator==(const Item&) const = default;
};
Item superseding(Item newer, std::vector<Item>) { return newer; }

std::vector<std::string> whats(const std::vector<Item>& items) {
  std::vector<std::string> out;
  for (const Item& item : items) out.push_back(item.what);
  return out;
}

TEST(HeldTakeForRequest, StyleSlotsFirstThenEachNamedPageOnce) {
  using Clock = ExternalHold<Item>::Clock;
  const Clock::time_point t0{};
  ExternalHold<Item> store(3s);
  // The first change of each key is processed at once; the second is held.
  for (const std::string& key : {style_key("theme.css"), style_key("a.css"), std::string("a.html"),
                                 std::string("b.html"), std::string("c.html")}) {
    ASSERT_EQ(store.offer(key, Item{key + "#1"}, HoldKind::Coalesce, t0).size(), 1u);
    ASSERT_TRUE(store.offer(key, Item{key + "#2"}, HoldKind::Coalesce, t0 + 1s).empty());
  }

  // A request that names no page takes nothing, not even the stylesheets.
  EXPECT_TRUE(take_for_request(store, std::vector<std::string>{}).empty());
  EXPECT_EQ(store.slot(style_key("theme.css"))->items.size(), 1u);

  const std::vector<std::string> pages = {"b.html", "a.html", "b.html", "missing.html"};
  const std::vector<std::string> taken = whats(take_for_request(store, pages));
  ASSERT_EQ(taken.size(), 4u);
  // The stylesheets come first, in the store's own order between them.
  std::vector<std::string> styles(taken.begin(), taken.begin() + 2);
  std::sort(styles.begin(), styles.end());
  EXPECT_EQ(styles,
            (std::vector<std::string>{style_key("a.css") + "#2", style_key("theme.css") + "#2"}));
  EXPECT_EQ(taken[2], "b.html#2");
  EXPECT_EQ(taken[3], "a.html#2");

  // The slots stay, emptied, their windows unchanged; an unnamed page keeps its item.
  for (const std::string& key : {style_key("theme.css"), std::string("a.html")}) {
    const auto* slot = store.slot(key);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->items.empty());
    EXPECT_EQ(slot->due, t0 + 3s);
  }
  EXPECT_EQ(store.slot("missing.html"), nullptr);
  EXPECT_EQ(whats(store.slot("c.html")->items), std::vector<std::string>{"c.html#2"});
  // Taken once: a second request naming the same pages finds nothing.
  EXPECT_TRUE(take_for_request(store, pages).empty());
}

}  // namespace
}  // namespace nolda_app::backend::held
