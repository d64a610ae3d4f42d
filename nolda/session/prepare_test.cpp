#include "nolda/session/prepare.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nolda::session::prepare {
namespace {

using text::edit::Edit;

constexpr std::string_view kPage = "<p data-node-id=\"a\">Hi</p>";

page::PageSession clean_session() { return page::PageSession::open(kPage).session; }

TEST(PrepareApplied, PacksTheInverseTheParseAndTheSessionState) {
  const page::PageSession session = clean_session();
  const std::vector<Edit> edits = {Edit::make(Span{20, 22}, "Hello")};
  auto write = prepare_applied(session, "<p data-node-id=\"a\">Hello</p>", edits, {"done"});
  ASSERT_TRUE(write.has_value()) << write.error().to_string();
  EXPECT_EQ(write->source, "<p data-node-id=\"a\">Hello</p>");
  EXPECT_EQ(write->label, "Change");
  EXPECT_EQ(write->outcome, std::vector<std::string>{"done"});
  EXPECT_EQ(write->revision, session.revision);
  EXPECT_EQ(write->session, session.id);
  ASSERT_TRUE(std::holds_alternative<types::Edits>(write->action));
  EXPECT_EQ(std::get<types::Edits>(write->action).edits,
            (std::vector<Edit>{Edit::make(Span{20, 25}, "Hi")}));

  auto nothing = prepare_applied(session, std::string(kPage), {}, {});
  ASSERT_TRUE(nothing.has_value());
  EXPECT_TRUE(std::holds_alternative<types::Unrecorded>(nothing->action));
}

TEST(PrepareApplied, RefusalsNameTheInsertKind) {
  page::PageSession read_only = clean_session();
  read_only.read_only = true;
  read_only.editable = false;
  page::PageSession too_large = clean_session();
  too_large.editable = false;
  const page::PageSession unclean = page::PageSession::open("<p>unclosed <b").session;
  struct Case {
    std::string name;
    const page::PageSession* session;
    std::string source;
    std::vector<Edit> edits;
    std::string sentence;
  };
  const Case cases[] = {
      {"unclean",
       &unclean,
       "x",
       {},
       "insert-node refused: the page did not parse cleanly, so "
       "its spans cannot be trusted"},
      {"read-only",
       &read_only,
       std::string(kPage),
       {},
       "insert-node refused: Release notes can't be changed. Copy it into one of your pages to "
       "change it."},
      {"outside the envelope",
       &too_large,
       std::string(kPage),
       {},
       "insert-node refused: the Page exceeds the M2 editable envelope"},
      {"an older source",
       nullptr,
       "<p data-node-id=\"a\">Yo</p>",
       {Edit::make(Span{0, 0}, "x")},
       "insert-node refused: the planned edits were not made against this Page's current source"},
      {"an unclean result",
       nullptr,
       "<p data-node-id=\"a\">Hi</p><b",
       {Edit::make(Span{26, 26}, "<b")},
       "insert-node refused: the page did not parse cleanly, so its spans cannot be trusted"},
  };
  const page::PageSession clean = clean_session();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const page::PageSession& session = c.session ? *c.session : clean;
    auto write = prepare_applied(session, c.source, c.edits, {});
    ASSERT_FALSE(write.has_value());
    EXPECT_EQ(write.error().to_string(), c.sentence);
  }
  // An edit list that cannot be applied is the apply refusal.
  auto past_end = prepare_applied(clean, "x", {Edit::make(Span{90, 91}, "x")}, {});
  ASSERT_FALSE(past_end.has_value());
  EXPECT_TRUE(
      past_end.error().to_string().starts_with("the declared edits could not be applied: "));
}

}  // namespace
}  // namespace nolda::session::prepare
