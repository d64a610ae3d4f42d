#include "nolda/session/theme/theme.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nolda/css/mutate/engine.hpp"
#include "nolda/hash/hash.hpp"
#include "nolda/test_support/edit_check.hpp"

namespace nolda::session::theme {
namespace {

using css::mutate::mutation::Create;
using css::mutate::mutation::DeclarationAddress;
using css::mutate::mutation::Delete;
using css::mutate::mutation::Rename;
using css::mutate::mutation::Set;

Edit edit_of(std::uint32_t start, std::uint32_t end, std::string_view text) {
  return Edit::make(Span{start, end}, text);
}

std::string sentence(const ThemeSessionError& e) { return e.to_string(); }

// Prepares with `prepare`, checks that preparing left the session as it was, then confirms
// (the caller's disk write is not needed here) and returns the snapshot.
template <class Prepare>
ThemeSnapshot take(ThemeSession& s, Prepare&& prepare) {
  const ThemeSession before = s;
  auto prepared = prepare(std::as_const(s));
  EXPECT_TRUE(prepared.has_value()) << (prepared ? "" : sentence(prepared.error()));
  EXPECT_EQ(s, before) << "preparing changed the session";
  if (!prepared) return s.snapshot();
  auto confirmed = s.confirm_write(std::move(*prepared));
  EXPECT_TRUE(confirmed.has_value()) << (confirmed ? "" : sentence(confirmed.error()));
  return confirmed ? *confirmed : s.snapshot();
}

ThemeSnapshot edit(ThemeSession& s, std::vector<Edit> edits) {
  return take(s, [&](const ThemeSession& t) { return t.prepare_edits(t.source_hash(), edits); });
}
ThemeSnapshot undo(ThemeSession& s) {
  return take(s, [](const ThemeSession& t) { return t.prepare_undo(t.source_hash()); });
}
ThemeSnapshot redo(ThemeSession& s) {
  return take(s, [](const ThemeSession& t) { return t.prepare_history(t.redo.back(), false); });
}

TEST(ThemeSessionHash, TagsThePresenceBeforeTheBytes) {
  struct Case {
    const char* name;
    bool present;
    std::string bytes;
    std::string hashed;  // what BLAKE3 must have been given
  };
  const Case cases[] = {
      {"missing", false, "", std::string("missing\0", 8)},
      {"missing ignores bytes", false, ":root{}", std::string("missing\0", 8)},
      {"present empty", true, "", std::string("present\0", 8)},
      {"present", true, ":root { --a: 1 }", std::string("present\0:root { --a: 1 }", 24)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = hash::blake3_hex(c.hashed);
    EXPECT_EQ(file_state_hash(c.present, c.bytes), expected);
    EXPECT_EQ(file_state_digest(c.present, c.bytes), hash::blake3(c.hashed));
    ThemeSession s;
    s.present = c.present;
    s.source = c.present ? c.bytes : std::string();
    EXPECT_EQ(s.source_hash(), expected);
    EXPECT_EQ(s.source_hash().size(), 64u);
    EXPECT_EQ(s.source_hash().find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  EXPECT_NE(file_state_hash(false, ""), file_state_hash(true, ""));
}

TEST(ThemeSessionOpen, FromBytesOrMissing) {
  const ThemeSession missing = ThemeSession::open(false, "stray bytes");
  EXPECT_FALSE(missing.present);
  EXPECT_EQ(missing.source, "");
  EXPECT_EQ(missing.source_hash(), file_state_hash(false, ""));
  const ThemeSession empty = ThemeSession::open(true, "");
  EXPECT_TRUE(empty.present);
  EXPECT_NE(empty.source_hash(), missing.source_hash());
  const ThemeSession full = ThemeSession::open(true, "a{}");
  EXPECT_EQ(full.source, "a{}");
  EXPECT_EQ(full.revision, 0u);
  EXPECT_FALSE(full.pending_write.has_value());
  EXPECT_TRUE(full.undo.empty() && full.redo.empty());
}

TEST(ThemeSessionObserve, DeletionAndEmptyRecreationAreOutsideChanges) {
  ThemeSession s = ThemeSession::open(true, ":root { --a: 1 }");
  edit(s, {edit_of(13, 14, "2")});
  ASSERT_EQ(s.undo.size(), 1u);
  s.observe(true, s.source);  // the echo of that write
  const std::string h0 = s.source_hash();

  EXPECT_EQ(s.observe(false, "ignored"), Observation::ChangedOutside);
  EXPECT_FALSE(s.present);
  EXPECT_EQ(s.source, "");
  EXPECT_TRUE(s.undo.empty());
  EXPECT_EQ(s.revision, 2u);
  const std::string h1 = s.source_hash();
  EXPECT_NE(h1, h0);
  EXPECT_EQ(h1, file_state_hash(false, ""));
  EXPECT_EQ(s.observe(false, "other ignored bytes"), Observation::Unchanged);

  EXPECT_EQ(s.observe(true, ""), Observation::ChangedOutside);
  EXPECT_TRUE(s.present);
  EXPECT_EQ(s.revision, 3u);
  EXPECT_NE(s.source_hash(), h1);
  EXPECT_EQ(s.observe(true, ""), Observation::Unchanged);
}

TEST(ThemeSessionObserve, OwnWriteIsSeenOnce) {
  ThemeSession s = ThemeSession::open(true, "a{}");
  edit(s, {edit_of(3, 3, "b{}")});
  ASSERT_TRUE(s.pending_write.has_value());
  EXPECT_EQ(*s.pending_write, "a{}b{}");
  EXPECT_TRUE(s.pending_present);
  EXPECT_EQ(s.pending_digest, file_state_digest(true, "a{}b{}"));
  const ThemeSession after_write = s;

  EXPECT_EQ(s.observe(true, "a{}b{}"), Observation::OwnWrite);
  EXPECT_FALSE(s.pending_write.has_value());
  EXPECT_EQ(s.undo, after_write.undo);
  EXPECT_EQ(s.revision, after_write.revision);
  EXPECT_EQ(s.observe(true, "a{}b{}"), Observation::Unchanged);
  EXPECT_EQ(s.undo.size(), 1u);
}

TEST(ThemeSessionObserve, UnchangedKeepsThePendingWrite) {
  // A report of the session's own text before the echo arrives leaves the echo awaited.
  ThemeSession s = ThemeSession::open(true, "a{}");
  edit(s, {edit_of(0, 1, "b")});
  s.pending_write = std::string("something else");
  s.pending_digest = file_state_digest(true, "something else");
  EXPECT_EQ(s.observe(true, "b{}"), Observation::Unchanged);
  EXPECT_TRUE(s.pending_write.has_value());
  EXPECT_EQ(s.observe(true, "something else"), Observation::OwnWrite);
}

TEST(ThemeSessionObserve, PendingWriteOfAnotherPresenceIsNoEcho) {
  // The engine wrote an empty theme.css; the watch then finds no file at all: that is a
  // deletion from outside, not the echo.
  ThemeSession s = ThemeSession::open(true, "a{}");
  edit(s, {edit_of(0, 3, "")});
  ASSERT_TRUE(s.present);
  EXPECT_EQ(s.observe(false, ""), Observation::ChangedOutside);
  EXPECT_FALSE(s.present);
  EXPECT_FALSE(s.pending_write.has_value());
}

TEST(ThemeSessionObserve, OutsideEditEmptiesBothStacks) {
  ThemeSession s = ThemeSession::open(true, "a{}");
  edit(s, {edit_of(3, 3, "b{}")});
  edit(s, {edit_of(6, 6, "c{}")});
  undo(s);
  ASSERT_EQ(s.undo.size(), 1u);
  ASSERT_EQ(s.redo.size(), 1u);
  const std::uint64_t revision = s.revision;
  EXPECT_EQ(s.observe(true, "z{}"), Observation::ChangedOutside);
  EXPECT_EQ(s.source, "z{}");
  EXPECT_TRUE(s.undo.empty());
  EXPECT_TRUE(s.redo.empty());
  EXPECT_FALSE(s.pending_write.has_value());
  EXPECT_EQ(s.revision, revision + 1);
  const ThemeSnapshot snap = s.snapshot();
  EXPECT_FALSE(snap.can_undo);
  EXPECT_FALSE(snap.can_redo);
}

TEST(ThemeSessionErrors, Sentences) {
  const std::pair<ThemeSessionError, std::string> cases[] = {
      {{error::Stale{}}, "the expected theme source is stale"},
      {{error::NotUtf8{}}, "the configured theme is not valid UTF-8"},
      {{error::NotClean{}}, "the configured theme did not parse cleanly"},
      {{error::NothingToUndo{}}, "theme history has nothing to undo"},
      {{error::NothingToRedo{}}, "theme history has nothing to redo"},
      {{error::PreparedStale{}}, "the prepared theme write is stale"},
      {{css::mutate::MutateError::refused(css::mutate::OpKind::SetValue,
                                          "block #3 no longer exists")},
       "set-value refused: block #3 no longer exists"},
      {{ApplyError{text::edit::Overlap{Span{0, 2}, Span{1, 3}}}}, "edits 0..2 and 1..3 overlap"},
  };
  for (const auto& [e, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(e.to_string(), text);
    EXPECT_EQ(fmt::format("{}", e), text);
  }
}

TEST(ThemeSessionPrepare, RefusalsLeaveTheSessionAlone) {
  ThemeSession s = ThemeSession::open(true, ":root { --a: 1 }");
  edit(s, {edit_of(13, 14, "2")});
  const ThemeSession before = s;
  const std::string hash = s.source_hash();
  const std::string stale = file_state_hash(true, "old");
  std::string upper = hash;
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 'a' + 'A');
  ASSERT_NE(upper, hash);
  const Delete del{DeclarationAddress{0, 0, "--a"}};
  struct Case {
    const char* name;
    Result<PreparedThemeWrite, ThemeSessionError> got;
    std::string expected;
  };
  const Case cases[] = {
      // A stale hash is refused even though the edits would apply.
      {"stale edits", s.prepare_edits(stale, {edit_of(0, 0, "x")}),
       "the expected theme source is stale"},
      {"stale variable", s.prepare_variable(stale, del), "the expected theme source is stale"},
      {"stale undo", s.prepare_undo(stale), "the expected theme source is stale"},
      {"hash in upper case", s.prepare_undo(upper), "the expected theme source is stale"},
      {"hash cut short", s.prepare_undo(hash.substr(0, 63)), "the expected theme source is stale"},
      {"edit past the end", s.prepare_edits(hash, {edit_of(10, 99, "")}),
       "edit 10..99 reaches past the end of a 16-byte input"},
      {"overlapping edits", s.prepare_edits(hash, {edit_of(0, 4, ""), edit_of(2, 6, "")}),
       "edits 0..4 and 2..6 overlap"},
      {"engine refusal", s.prepare_variable(hash, Set{DeclarationAddress{3, 0, "--a"}, "4"}),
       "set-value refused: block #3 no longer exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.got.has_value());
    EXPECT_EQ(sentence(c.got.error()), c.expected);
  }
  EXPECT_EQ(s, before);

  ThemeSession empty = ThemeSession::open(true, ":root { --a: 1 }");
  auto nothing = empty.prepare_undo(empty.source_hash());
  ASSERT_FALSE(nothing.has_value());
  EXPECT_EQ(sentence(nothing.error()), "theme history has nothing to undo");
}

TEST(ThemeSessionPrepare, NotUtf8RefusesEveryPrepareButSnapshotWorks) {
  ThemeSession s = ThemeSession::open(true, ":root { --a: \xFF }");
  s.undo.push_back(HistoryEntry{std::nullopt, {}, std::nullopt, 1, true});
  const std::string hash = s.source_hash();
  const std::string expected = "the configured theme is not valid UTF-8";
  auto a = s.prepare_edits(hash, {});
  auto b = s.prepare_variable(hash, Create{"--b", "2"});
  auto c = s.prepare_undo(hash);
  auto d = s.prepare_history(s.undo.back(), true);
  for (const auto* r : {&a, &b, &c, &d}) {
    ASSERT_FALSE(r->has_value());
    EXPECT_EQ(sentence(r->error()), expected);
  }
  const ThemeSnapshot snap = s.snapshot();
  EXPECT_EQ(snap.source, s.source);
  EXPECT_EQ(snap.source_hash, hash);
  EXPECT_TRUE(snap.can_undo);
}

TEST(ThemeSessionPrepare, UncleanThemeRefusesVariableEdits) {
  ThemeSession s = ThemeSession::open(true, ":root { --a: 1 }\na{color:;}");
  auto got = s.prepare_variable(s.source_hash(), Create{"--b", "2"});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(sentence(got.error()), "the configured theme did not parse cleanly");
  // Plain edit lists do not need a clean read.
  EXPECT_TRUE(s.prepare_edits(s.source_hash(), {edit_of(0, 0, "/* x */")}).has_value());
}

TEST(ThemeSessionPrepare, IdenticalTextIsUnchanged) {
  ThemeSession s = ThemeSession::open(true, ":root { --a: 1 }");
  const ThemeSession before = s;
  const std::vector<std::vector<Edit>> lists = {
      {},
      {edit_of(13, 14, "1")},
      {edit_of(0, 5, ":root")},
  };
  for (const auto& edits : lists) {
    SCOPED_TRACE(test_support::edit_check::describe(edits));
    auto prepared = s.prepare_edits(s.source_hash(), edits, 7);
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(prepared->action.tag(), 0);
    EXPECT_EQ(prepared->source, s.source);
    EXPECT_EQ(prepared->revision, 0u);
    auto snap = s.confirm_write(std::move(*prepared));
    ASSERT_TRUE(snap.has_value());
    EXPECT_EQ(s, before);  // no history, no revision, no pending write
  }
  // A variable set to the value it already has is no step either.
  auto same = s.prepare_variable(s.source_hash(), Set{DeclarationAddress{0, 0, "--a"}, "1"});
  ASSERT_TRUE(same.has_value());
  EXPECT_TRUE(same->action.unchanged());
}

TEST(ThemeSessionPrepare, EditRecordsTheInverseWithAFreshStep) {
  ThemeSession s = ThemeSession::open(true, ":root { --a: 1 }");
  auto first = s.prepare_edits(s.source_hash(), {edit_of(13, 14, "22")}, 9);
  auto second = s.prepare_edits(s.source_hash(), {edit_of(13, 14, "3")});
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->action.tag(), 1);
  const HistoryEntry& e1 = std::get<action::Edit>(first->action.kind).entry;
  const HistoryEntry& e2 = std::get<action::Edit>(second->action.kind).entry;
  EXPECT_EQ(first->source, ":root { --a: 22 }");
  EXPECT_EQ(e1.group, 9u);
  EXPECT_EQ(e2.group, std::nullopt);
  EXPECT_EQ(e1.edits, std::vector<Edit>{edit_of(13, 15, "1")});
  EXPECT_FALSE(e1.system.has_value());
  EXPECT_TRUE(e1.present);
  EXPECT_GT(e2.step, e1.step);
  EXPECT_GT(e1.step, 0u);
}

TEST(ThemeSessionHistory, UndoRedoAndANewEditAfterUndo) {
  ThemeSession s = ThemeSession::open(true, ":root { --a: 1 }");
  edit(s, {edit_of(13, 14, "2")});
  edit(s, {edit_of(16, 16, "\n.b { color: red }")});
  ASSERT_EQ(s.undo.size(), 2u);
  const std::uint64_t step_one = s.undo[0].step;
  const std::uint64_t step_two = s.undo[1].step;
  const std::string two_steps = s.source;

  ThemeSnapshot snap = undo(s);
  EXPECT_EQ(snap.source, ":root { --a: 2 }");
  EXPECT_TRUE(snap.can_undo);
  EXPECT_TRUE(snap.can_redo);
  ASSERT_EQ(s.redo.size(), 1u);
  EXPECT_EQ(s.redo[0].step, step_two);  // the step number travels with the step
  snap = undo(s);
  EXPECT_EQ(snap.source, ":root { --a: 1 }");
  EXPECT_FALSE(snap.can_undo);
  EXPECT_EQ(s.redo.size(), 2u);
  EXPECT_EQ(s.redo[1].step, step_one);

  snap = redo(s);
  snap = redo(s);
  EXPECT_EQ(snap.source, two_steps);
  EXPECT_EQ(s.undo.size(), 2u);
  EXPECT_TRUE(s.redo.empty());
  EXPECT_EQ(s.undo[0].step, step_one);
  EXPECT_EQ(s.undo[1].step, step_two);
  EXPECT_EQ(snap.revision, 6u);

  undo(s);
  ASSERT_EQ(s.redo.size(), 1u);
  edit(s, {edit_of(0, 0, "/* new */")});
  EXPECT_TRUE(s.redo.empty());
  EXPECT_EQ(s.undo.size(), 2u);
}

TEST(ThemeSessionHistory, HistoryTagsAndCarriedFields) {
  ThemeSession s = ThemeSession::open(true, "abc");
  const HistoryEntry entry{4, {edit_of(0, 1, "X")}, SystemPart{"brand", GuidePart{}}, 77, true};
  auto as_undo = s.prepare_history(entry, true);
  auto as_redo = s.prepare_history(entry, false);
  ASSERT_TRUE(as_undo && as_redo);
  EXPECT_EQ(as_undo->action.tag(), 2);
  EXPECT_EQ(as_redo->action.tag(), 3);
  EXPECT_EQ(as_undo->source, "Xbc");
  const HistoryEntry& opposite = std::get<action::Undo>(as_undo->action.kind).entry;
  EXPECT_EQ(opposite,
            (HistoryEntry{4, {edit_of(0, 1, "a")}, SystemPart{"brand", GuidePart{}}, 77, true}));
}

TEST(ThemeSessionHistory, UndoingTheCreationRemovesTheFile) {
  ThemeSession s = ThemeSession::open(false, "");
  ThemeSnapshot snap = edit(s, {edit_of(0, 0, ":root { --a: 1 }\n")});
  EXPECT_TRUE(snap.present);
  ASSERT_EQ(s.undo.size(), 1u);
  EXPECT_FALSE(s.undo[0].present);

  auto prepared = s.prepare_undo(s.source_hash());
  ASSERT_TRUE(prepared.has_value());
  EXPECT_FALSE(prepared->source.has_value());  // the caller removes theme.css
  snap = *s.confirm_write(std::move(*prepared));
  EXPECT_FALSE(snap.present);
  EXPECT_EQ(snap.source, "");
  EXPECT_EQ(snap.source_hash, file_state_hash(false, ""));
  EXPECT_FALSE(s.pending_present);
  EXPECT_EQ(s.pending_digest, file_state_digest(false, ""));
  // The removal's echo is the engine's own.
  EXPECT_EQ(s.observe(false, ""), Observation::OwnWrite);

  snap = redo(s);
  EXPECT_TRUE(snap.present);
  EXPECT_EQ(snap.source, ":root { --a: 1 }\n");
}

TEST(ThemeSessionHistory, StepToAMissingFileRestoresTheWholeText) {
  // An entry that leads to a state without theme.css but whose edits would leave text
  // behind: the session holds the empty text afterwards, so the redo entry must rebuild
  // the current text from nothing rather than from the bytes the edits left.
  ThemeSession s = ThemeSession::open(true, "abc");
  s.undo.push_back(HistoryEntry{std::nullopt, {edit_of(0, 1, "")}, std::nullopt, 5, false});
  undo(s);
  EXPECT_FALSE(s.present);
  EXPECT_EQ(s.source, "");
  ASSERT_EQ(s.redo.size(), 1u);
  EXPECT_EQ(s.redo[0].edits, std::vector<Edit>{edit_of(0, 0, "abc")});
  redo(s);
  EXPECT_TRUE(s.present);
  EXPECT_EQ(s.source, "abc");
}

TEST(ThemeSessionConfirm, StalePreparedWriteChangesNothing) {
  ThemeSession s = ThemeSession::open(true, "a{}");
  auto first = s.prepare_edits(s.source_hash(), {edit_of(3, 3, "b{}")});
  auto second = s.prepare_edits(s.source_hash(), {edit_of(3, 3, "c{}")});
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(s.confirm_write(std::move(*first)).has_value());
  const ThemeSession before = s;
  auto late = s.confirm_write(std::move(*second));
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(sentence(late.error()), "the prepared theme write is stale");
  EXPECT_EQ(s, before);

  // An outside change makes every earlier preparation stale too, an unchanged one included.
  auto unchanged = s.prepare_edits(s.source_hash(), {});
  ASSERT_TRUE(unchanged.has_value());
  s.observe(true, "z{}");
  auto after_outside = s.confirm_write(std::move(*unchanged));
  ASSERT_FALSE(after_outside.has_value());
  EXPECT_EQ(sentence(after_outside.error()), "the prepared theme write is stale");
}

TEST(ThemeSessionConfirm, BesideCarriesBothStacks) {
  ThemeSession s = ThemeSession::open(true, ":root { --a: 1 }");
  edit(s, {edit_of(13, 14, "2")});  // undo: 13..14 -> "1"
  edit(s, {edit_of(13, 14, "3")});  // undo: 13..14 -> "2"
  undo(s);                          // redo: 13..14 -> "3"
  ASSERT_EQ(s.source, ":root { --a: 2 }");
  const std::uint64_t revision = s.revision;

  const std::string inserted = "/* made by hand */\n";
  PreparedThemeWrite beside{
      {action::Beside{edit_of(0, 0, inserted)}}, inserted + s.source, s.revision};
  ASSERT_EQ(beside.action.tag(), 4);
  auto snap = s.confirm_write(std::move(beside));
  ASSERT_TRUE(snap.has_value());
  EXPECT_EQ(s.revision, revision + 1);
  ASSERT_EQ(s.undo.size(), 1u);
  ASSERT_EQ(s.redo.size(), 1u);
  const auto shift = static_cast<std::uint32_t>(inserted.size());
  EXPECT_EQ(s.undo[0].edits, std::vector<Edit>{edit_of(13 + shift, 14 + shift, "1")});
  EXPECT_EQ(s.redo[0].edits, std::vector<Edit>{edit_of(13 + shift, 14 + shift, "3")});

  // The carried history still leads where it did, with the outside text kept.
  redo(s);
  EXPECT_EQ(s.source, inserted + ":root { --a: 3 }");
  undo(s);
  undo(s);
  EXPECT_EQ(s.source, inserted + ":root { --a: 1 }");
}

TEST(ThemeSessionVariable, RecordsTheChangedSystem) {
  const std::string theme = R"(:root {
  --a: 1;
  --b: var(--a);
}
[data-design-system="brand"] {
  --a: 2;
}
.plain {
  --c: 3;
}
)";
  struct Case {
    const char* name;
    css::mutate::mutation::VariableMutation mutation;
    std::optional<std::string> system;
  };
  const Case cases[] = {
      {"set in the root scope", Set{DeclarationAddress{0, 0, "--a"}, "10"}, "default"},
      {"create in the root scope", Create{"--z", "0"}, "default"},
      {"rename in the root scope", Rename{DeclarationAddress{0, 1, "--b"}, "--bee"}, "default"},
      {"set in a design system", Set{DeclarationAddress{1, 0, "--a"}, "20"}, "brand"},
      {"delete in a design system", Delete{DeclarationAddress{1, 0, "--a"}}, "brand"},
      {"a block of no scope", Set{DeclarationAddress{2, 0, "--c"}, "30"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThemeSession s = ThemeSession::open(true, theme);
    auto prepared = s.prepare_variable(s.source_hash(), c.mutation);
    ASSERT_TRUE(prepared.has_value()) << sentence(prepared.error());
    ASSERT_EQ(prepared->action.tag(), 1);
    const HistoryEntry& entry = std::get<action::Edit>(prepared->action.kind).entry;
    EXPECT_EQ(entry.group, std::nullopt);
    if (c.system) {
      ASSERT_TRUE(entry.system.has_value());
      EXPECT_EQ(entry.system->system, *c.system);
      EXPECT_FALSE(entry.system->guide.has_value());
    } else {
      EXPECT_FALSE(entry.system.has_value());
    }
    // The entry takes the new text back to the old one.
    auto back = text::edit::apply_edits(*prepared->source, entry.edits);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, theme);
  }
}

TEST(ThemeSessionVariable, ChangedSystemNeedsExactlyOneScope) {
  const auto old_sheet = *css::model::Stylesheet::parse(std::string_view(R"(:root { --a: 1 }
[data-design-system="x"] { --a: 2 }
[data-design-system="y"] { --a: 3 })"))
                              .value;
  struct Case {
    const char* name;
    std::string new_text;
    std::optional<std::string> system;
  };
  const Case cases[] = {
      {"nothing differs", old_sheet.source, std::nullopt},
      {"two systems", R"(:root { --a: 1 }
[data-design-system="x"] { --a: 20 }
[data-design-system="y"] { --a: 30 })",
       std::nullopt},
      {"root and a system", R"(:root { --a: 10 }
[data-design-system="x"] { --a: 20 }
[data-design-system="y"] { --a: 3 })",
       std::nullopt},
      {"one system", R"(:root { --a: 1 }
[data-design-system="x"] { --a: 2 }
[data-design-system="y"] { --a: 3; --b: 4 })",
       "y"},
      {"a scope that disappears", R"(:root { --a: 1 }
[data-design-system="y"] { --a: 3 })",
       "x"},
      {"a scope that appears", old_sheet.source + "\n[data-design-system=\"w\"] { --w: 0 }", "w"},
      {"punctuation only", R"(:root { --a: 1; }
[data-design-system="x"] { --a: 2 }
[data-design-system="y"] { --a: 3 })",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = changed_system(old_sheet, c.new_text);
    EXPECT_EQ(got ? std::optional<std::string>(got->system) : std::nullopt, c.system);
  }
}

}  // namespace
}  // namespace nolda::session::theme
