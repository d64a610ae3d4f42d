#include "nolda/session/page.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nolda/text/text.hpp"

namespace nolda::session::page {
namespace {

// A session over clean text, checked.
PageSession open_clean(std::string_view bytes) {
  Opened opened = PageSession::open(bytes);
  EXPECT_TRUE(std::holds_alternative<ColdOpen::Clean>(opened.cold_open.value)) << bytes;
  EXPECT_TRUE(opened.session.page);
  return std::move(opened.session);
}

tree::page::Page parse_clean(std::string_view text) {
  auto outcome = tree::page::Page::parse(text);
  EXPECT_TRUE(outcome.value && outcome.value->clean && outcome.clean()) << text;
  return outcome.value ? std::move(*outcome.value) : tree::page::Page{};
}

// The edits that take `after` back to `before`.
std::vector<Edit> back_edits(std::string_view after, std::string_view before) {
  auto edit = text::edit::compute_single_edit(after, before);
  EXPECT_TRUE(edit);
  if (!edit || !*edit) return {};
  return {**edit};
}

// A write of `text` against the session as it stands now.
PreparedWrite write_of(const PageSession& session, std::string_view text, WriteAction action) {
  PreparedWrite write;
  write.action = std::move(action);
  write.page = parse_clean(text);
  write.source = std::string(text);
  write.revision = session.revision;
  write.session = session.id;
  return write;
}

// A recorded change of the session's page to `text`, with the undo edits a preparation
// makes.
PreparedWrite record_of(const PageSession& session, std::string_view text,
                        std::string label = "Change") {
  PreparedWrite write =
      write_of(session, text, types::Edits{back_edits(text, session.page->source)});
  write.label = std::move(label);
  return write;
}

std::string applied(std::string_view text, const std::vector<Edit>& edits) {
  auto applied = text::edit::apply_edits(text, edits);
  EXPECT_TRUE(applied) << (applied ? "" : applied.error().to_string());
  return applied ? *applied : std::string();
}

// A clean page of exactly `size` bytes with `ids` elements carrying node ids.
std::string page_of(std::size_t size, std::size_t ids) {
  std::string text;
  for (std::size_t i = 0; i < ids; ++i) text += fmt::format(R"(<i data-node-id="n{:06}"></i>)", i);
  const std::string open = "<p>";
  const std::string close = "</p>";
  EXPECT_GE(size, text.size() + open.size() + close.size());
  text += open;
  text.append(size - text.size() - close.size(), 'x');
  text += close;
  return text;
}

constexpr std::string_view kPage = R"(<main><p data-node-id="a1">Hello</p></main>)";
constexpr std::string_view kScene = R"(<main data-nolda-scene><mesh r="1"></mesh></main>)";

// ---- opening ----------------------------------------------------------------------------

TEST(PageSessionOpen, CleanPageIsEditableAndTakesAFreshId) {
  Opened first = PageSession::open(kPage);
  Opened second = PageSession::open(kPage);
  const PageSession& s = first.session;
  ASSERT_TRUE(std::holds_alternative<ColdOpen::Clean>(first.cold_open.value));
  ASSERT_TRUE(s.page);
  EXPECT_EQ(s.page->source, kPage);
  EXPECT_EQ(s.source, kPage);
  EXPECT_TRUE(s.editable);
  EXPECT_EQ(s.revision, 0u);
  EXPECT_GE(s.id, 1u);
  EXPECT_LT(s.id, second.session.id);
  EXPECT_TRUE(s.undo.empty() && s.redo.empty());
  EXPECT_FALSE(s.own_write || s.unsaved || s.merging || s.read_only || s.page_stale);
}

TEST(PageSessionOpen, BytesThatAreNotTextStillTakeAnId) {
  const std::string bytes = "<p>caf\xe9</p>";
  const std::uint64_t before = NEXT_SESSION_ID.load();
  Opened opened = PageSession::open(bytes);
  EXPECT_EQ(opened.cold_open, (ColdOpen{ColdOpen::NotText{Utf8Error{6, 1}}}));
  EXPECT_FALSE(opened.session.page);
  EXPECT_FALSE(opened.session.editable);
  EXPECT_EQ(opened.session.source, bytes);
  EXPECT_GE(opened.session.id, before);
}

TEST(PageSessionOpen, UncleanPageHasNoPageAndIsNotEditable) {
  Opened opened = PageSession::open("<p>open <!-- never closed");
  const auto* unclean = std::get_if<ColdOpen::Unclean>(&opened.cold_open.value);
  ASSERT_TRUE(unclean);
  EXPECT_FALSE(unclean->diagnostics.empty());
  EXPECT_FALSE(opened.session.page);
  EXPECT_FALSE(opened.session.editable);
  EXPECT_EQ(plannable_page(opened.session), nullptr);
}

TEST(PageSessionOpen, EditableEnvelopeOfSizeAndNodeIds) {
  struct Case {
    std::size_t size;
    std::size_t ids;
    bool editable;
  };
  const Case cases[] = {
      {kMaxEditableBytes, 0, true},
      {kMaxEditableBytes + 1, 0, false},
      {kMaxEditableBytes, kMaxEditableNodeIds, true},
      {kMaxEditableBytes, kMaxEditableNodeIds + 1, false},
      {200'000, kMaxEditableNodeIds + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} bytes, {} ids", c.size, c.ids));
    const std::string text = page_of(c.size, c.ids);
    ASSERT_EQ(text.size(), c.size);
    PageSession s = open_clean(text);
    EXPECT_EQ(s.editable, c.editable);
  }
}

TEST(PageSessionOpen, EmptyFileReadsUncleanAndIsNotEditable) {
  Opened opened = PageSession::open("  \n");
  EXPECT_TRUE(std::holds_alternative<ColdOpen::Unclean>(opened.cold_open.value));
  EXPECT_FALSE(opened.session.editable);
}

// ---- observing ---------------------------------------------------------------------------

TEST(PageSessionObserve, OwnWriteEchoOnceThenUnchanged) {
  PageSession s = open_clean(kPage);
  const std::string next = R"(<main><p data-node-id="a1">Hi</p></main>)";
  ASSERT_EQ(install(s, record_of(s, next), true), InstallOutcome::Installed);
  ASSERT_TRUE(s.own_write);
  const std::uint64_t revision = s.revision;
  const auto undo = s.undo;

  EXPECT_EQ(observe(s, next), Observation{Observation::OwnWrite{}});
  EXPECT_FALSE(s.own_write);
  EXPECT_EQ(s.revision, revision);
  EXPECT_EQ(s.undo, undo);

  EXPECT_EQ(observe(s, next), Observation{Observation::Unchanged{}});
  EXPECT_EQ(s.revision, revision);
}

TEST(PageSessionObserve, SourceSeenAgainKeepsTheAwaitedEcho) {
  PageSession s = open_clean(kPage);
  const std::string next = R"(<main><p data-node-id="a1">Hi</p></main>)";
  // Held by the working copy: the file still holds the old source.
  ASSERT_EQ(install(s, record_of(s, next), false), InstallOutcome::Installed);
  restored(s, nullptr);  // pretend a write-back of the on-disk text is awaited
  EXPECT_EQ(observe(s, kPage), Observation{Observation::OwnWrite{}});
  EXPECT_EQ(observe(s, kPage), Observation{Observation::Unchanged{}});
}

TEST(PageSessionObserve, CleanOutsideChangeReparsesAndClearsHistory) {
  PageSession s = open_clean(kPage);
  const std::string ours = R"(<main><p data-node-id="a1">Hi</p></main>)";
  ASSERT_EQ(install(s, record_of(s, ours), false), InstallOutcome::Installed);
  ASSERT_TRUE(s.unsaved);
  s.redo.push_back(HistoryEntry{.label = "r"});
  const std::uint64_t revision = s.revision;
  auto previous = s.page;

  const std::string theirs = R"(<main><p data-node-id="a1">Hi there</p></main>)";
  Observation seen = observe(s, theirs);
  const auto* reparsed = std::get_if<Observation::Reparsed>(&seen.value);
  ASSERT_TRUE(reparsed);
  // The edit runs from the previous page's text (ours, not the file's old text).
  ASSERT_TRUE(reparsed->edit);
  EXPECT_EQ(applied(previous->source, {*reparsed->edit}), theirs);
  EXPECT_EQ(reparsed->edit->replacement, " there");
  EXPECT_EQ(s.source, theirs);
  EXPECT_EQ(s.page->source, theirs);
  EXPECT_EQ(s.revision, revision + 1);
  EXPECT_FALSE(s.unsaved);
  EXPECT_TRUE(s.undo.empty() && s.redo.empty());
  EXPECT_TRUE(s.editable);
  // Readers keep the page they were handed.
  EXPECT_EQ(previous->source, ours);
}

TEST(PageSessionObserve, OutsideChangeClearsAnAwaitedEcho) {
  PageSession s = open_clean(kPage);
  const std::string ours = R"(<main><p data-node-id="a1">Hi</p></main>)";
  ASSERT_EQ(install(s, record_of(s, ours), true), InstallOutcome::Installed);
  const std::string theirs = R"(<main><p data-node-id="a1">Yo</p></main>)";
  EXPECT_TRUE(std::holds_alternative<Observation::Reparsed>(observe(s, theirs).value));
  EXPECT_FALSE(s.own_write);
  // Our write arriving late is now an outside change too.
  EXPECT_TRUE(std::holds_alternative<Observation::Reparsed>(observe(s, ours).value));
}

TEST(PageSessionObserve, BadTextKeepsPageForDisplayButStopsEditsUntilClean) {
  struct Case {
    const char* name;
    std::string bytes;
    bool not_text;
  };
  const std::vector<Case> cases = {
      {"unclean", "<main><p data-node-id=\"a1\">Hel<!-- broken", false},
      {"not text", "<main><p data-node-id=\"a1\">H\xffllo</p></main>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageSession s = open_clean(kPage);
    const std::string ours = R"(<main><p data-node-id="a1">Hi</p></main>)";
    ASSERT_EQ(install(s, record_of(s, ours), true), InstallOutcome::Installed);
    ASSERT_FALSE(s.undo.empty());
    auto shown = s.page;
    const std::uint64_t revision = s.revision;

    Observation seen = observe(s, c.bytes);
    if (c.not_text) {
      EXPECT_TRUE(std::holds_alternative<Observation::NotText>(seen.value));
    } else {
      const auto* unclean = std::get_if<Observation::Unclean>(&seen.value);
      ASSERT_TRUE(unclean);
      EXPECT_FALSE(unclean->diagnostics.empty());
    }
    EXPECT_EQ(s.page, shown);  // the last clean parse stays for display
    EXPECT_EQ(s.source, c.bytes);
    EXPECT_EQ(s.revision, revision + 1);
    EXPECT_TRUE(s.undo.empty() && s.redo.empty());
    EXPECT_FALSE(s.own_write);

    // Nothing may be planned on the stale parse, and nothing planned on it lands, even
    // against the current revision: it would overwrite the outside change.
    EXPECT_FALSE(s.editable);
    EXPECT_EQ(plannable_page(s), nullptr);
    const std::string planned = R"(<main><p data-node-id="a1">Planned</p></main>)";
    EXPECT_EQ(install(s, record_of(s, planned), true), InstallOutcome::Stale);
    EXPECT_EQ(s.source, c.bytes);
    EXPECT_EQ(s.page, shown);
    EXPECT_EQ(s.revision, revision + 1);
    EXPECT_TRUE(s.undo.empty());

    // A later clean change makes it editable again, and the edit runs from the page shown.
    const std::string fixed = R"(<main><p data-node-id="a1">Hello again</p></main>)";
    Observation again = observe(s, fixed);
    const auto* reparsed = std::get_if<Observation::Reparsed>(&again.value);
    ASSERT_TRUE(reparsed);
    ASSERT_TRUE(reparsed->edit);
    EXPECT_EQ(applied(ours, {*reparsed->edit}), fixed);
    EXPECT_TRUE(s.editable);
    EXPECT_FALSE(s.page_stale);
    EXPECT_EQ(plannable_page(s), s.page.get());
    EXPECT_EQ(install(s, record_of(s, planned), true), InstallOutcome::Installed);
  }
}

TEST(PageSessionObserve, ReadOnlyPageStaysNotEditable) {
  PageSession s = open_clean(kPage);
  s.read_only = true;
  EXPECT_TRUE(std::holds_alternative<Observation::Reparsed>(observe(s, "<p>new</p>").value));
  EXPECT_FALSE(s.editable);
}

TEST(PageSessionObserve, OutsideChangeTooLargeIsNotEditable) {
  PageSession s = open_clean(kPage);
  EXPECT_TRUE(std::holds_alternative<Observation::Reparsed>(
      observe(s, page_of(kMaxEditableBytes + 1, 0)).value));
  EXPECT_FALSE(s.editable);
  EXPECT_FALSE(s.page_stale);
}

TEST(PageSessionObserve, RunOfSceneChangesIsOneUndoStepBackToTheStart) {
  PageSession s = open_clean(kScene);
  s.redo.push_back(HistoryEntry{.label = "stale redo"});
  const std::string first = R"(<main data-nolda-scene><mesh r="2"></mesh></main>)";
  const std::string second = R"(<main data-nolda-scene><mesh r="2"></mesh><light></light></main>)";

  ASSERT_TRUE(std::holds_alternative<Observation::Reparsed>(observe(s, first).value));
  ASSERT_EQ(s.undo.size(), 1u);
  EXPECT_TRUE(s.redo.empty());
  const std::uint64_t step = s.undo.back().step;
  ASSERT_TRUE(std::holds_alternative<Observation::Reparsed>(observe(s, second).value));

  ASSERT_EQ(s.undo.size(), 1u);
  const HistoryEntry& entry = s.undo.back();
  EXPECT_EQ(entry.label, kAgentSceneLabel);
  EXPECT_TRUE(entry.mergeable);
  EXPECT_FALSE(entry.link);
  EXPECT_GT(entry.step, step);  // the joined entry takes a new step
  EXPECT_TRUE(s.merging);
  ASSERT_EQ(entry.edits.size(), 1u);
  EXPECT_EQ(applied(second, entry.edits), kScene);
}

TEST(PageSessionObserve, SceneChangeBackToTheStartLeavesNoEntry) {
  PageSession s = open_clean(kScene);
  const std::string changed = R"(<main data-nolda-scene><mesh r="9"></mesh></main>)";
  ASSERT_TRUE(std::holds_alternative<Observation::Reparsed>(observe(s, changed).value));
  ASSERT_EQ(s.undo.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<Observation::Reparsed>(observe(s, kScene).value));
  EXPECT_TRUE(s.undo.empty());
  EXPECT_FALSE(s.merging);
}

TEST(PageSessionObserve, SceneChangeDoesNotJoinAnEngineStep) {
  PageSession s = open_clean(kScene);
  const std::string ours = R"(<main data-nolda-scene><mesh r="3"></mesh></main>)";
  ASSERT_EQ(install(s, record_of(s, ours, "Set radius"), true), InstallOutcome::Installed);
  const std::string theirs = R"(<main data-nolda-scene><mesh r="4"></mesh></main>)";
  ASSERT_TRUE(std::holds_alternative<Observation::Reparsed>(observe(s, theirs).value));
  ASSERT_EQ(s.undo.size(), 2u);
  EXPECT_EQ(s.undo[0].label, "Set radius");
  EXPECT_EQ(applied(theirs, s.undo[1].edits), ours);
}

TEST(PageSessionObserve, ChangeFromSceneToPlainPageClearsHistory) {
  PageSession s = open_clean(kScene);
  ASSERT_TRUE(std::holds_alternative<Observation::Reparsed>(
      observe(s, R"(<main data-nolda-scene></main>)").value));
  ASSERT_EQ(s.undo.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<Observation::Reparsed>(observe(s, kPage).value));
  EXPECT_TRUE(s.undo.empty());
  EXPECT_FALSE(s.merging);
}

// ---- history operations ------------------------------------------------------------------

TEST(PageSessionHistory, ClearHistoryEmptiesBothListsAndMerging) {
  PageSession s = open_clean(kPage);
  s.undo.push_back(HistoryEntry{.label = "u"});
  s.redo.push_back(HistoryEntry{.label = "r"});
  s.merging = true;
  clear_history(s);
  EXPECT_TRUE(s.undo.empty() && s.redo.empty());
  EXPECT_FALSE(s.merging);
}

TEST(PageSessionHistory, PushPairedMoveOntoEitherList) {
  PageSession s = open_clean(kPage);
  push_paired_move(s, 7, 70, true);
  push_paired_move(s, 8, 80, false);
  const HistoryEntry undo{.link = 7, .label = "Move", .step = 70};
  const HistoryEntry redo{.link = 8, .label = "Move", .step = 80};
  EXPECT_EQ(s.undo, std::vector<HistoryEntry>{undo});
  EXPECT_EQ(s.redo, std::vector<HistoryEntry>{redo});
}

// ---- installing --------------------------------------------------------------------------

TEST(PageSessionInstall, SamePreparedWriteTwiceIsStaleTheSecondTime) {
  PageSession s = open_clean(kPage);
  const std::string next = R"(<main><p data-node-id="a1">Hi</p></main>)";
  PreparedWrite write = record_of(s, next, "Edit text");
  EXPECT_EQ(install(s, write, true), InstallOutcome::Installed);
  EXPECT_EQ(s.revision, 1u);
  EXPECT_EQ(s.source, next);
  EXPECT_EQ(s.page->source, next);
  ASSERT_TRUE(s.own_write);
  EXPECT_EQ(s.own_write->bytes, next);
  EXPECT_EQ(s.own_write->digest, hash::blake3(next));
  ASSERT_EQ(s.undo.size(), 1u);
  EXPECT_EQ(s.undo[0].label, "Edit text");
  EXPECT_EQ(applied(next, s.undo[0].edits), kPage);

  const auto undo = s.undo;
  EXPECT_EQ(install(s, write, true), InstallOutcome::Stale);
  EXPECT_EQ(s.revision, 1u);
  EXPECT_EQ(s.undo, undo);
}

TEST(PageSessionInstall, OtherSessionIdIsStale) {
  PageSession s = open_clean(kPage);
  PreparedWrite write = record_of(s, "<p>x</p>");
  write.session = s.id + 1;
  EXPECT_EQ(install(s, std::move(write), true), InstallOutcome::Stale);
  EXPECT_EQ(s.source, kPage);
  EXPECT_EQ(s.revision, 0u);
}

TEST(PageSessionInstall, UnrecordedWriteChangesNothing) {
  PageSession s = open_clean(kPage);
  auto page = s.page;
  EXPECT_EQ(install(s, write_of(s, "<p>other</p>", types::Unrecorded{}), true),
            InstallOutcome::Nothing);
  EXPECT_EQ(s.source, kPage);
  EXPECT_EQ(s.page, page);
  EXPECT_EQ(s.revision, 0u);
  EXPECT_FALSE(s.own_write);
}

TEST(PageSessionInstall, HeldInMemoryThenWritten) {
  PageSession s = open_clean(kPage);
  const std::string first = R"(<main><p data-node-id="a1">One</p></main>)";
  ASSERT_EQ(install(s, record_of(s, first), false), InstallOutcome::Installed);
  EXPECT_TRUE(s.unsaved);
  EXPECT_EQ(s.source, kPage);  // the file still holds this
  EXPECT_FALSE(s.own_write);
  EXPECT_EQ(s.page->source, first);

  const std::string second = R"(<main><p data-node-id="a1">Two</p></main>)";
  ASSERT_EQ(install(s, record_of(s, second), true), InstallOutcome::Installed);
  EXPECT_FALSE(s.unsaved);
  EXPECT_EQ(s.source, second);
  ASSERT_TRUE(s.own_write);
  EXPECT_EQ(s.own_write->bytes, second);
  EXPECT_EQ(s.revision, 2u);
}

TEST(PageSessionInstall, EnvelopeDecidedAgain) {
  struct Case {
    std::size_t size;
    std::size_t ids;
    bool read_only;
    bool editable;
  };
  const Case cases[] = {
      {kMaxEditableBytes, kMaxEditableNodeIds, false, true},
      {kMaxEditableBytes + 1, kMaxEditableNodeIds, false, false},
      {kMaxEditableBytes, kMaxEditableNodeIds + 1, false, false},
      {1'000, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} bytes, {} ids, read only {}", c.size, c.ids, c.read_only));
    PageSession s = open_clean(kPage);
    s.read_only = c.read_only;
    const std::string text = page_of(c.size, c.ids);
    ASSERT_EQ(install(s, write_of(s, text, types::Edits{}), true), InstallOutcome::Installed);
    EXPECT_EQ(s.editable, c.editable);
  }
}

TEST(PageSessionInstall, UndoAndRedoMoveEntriesWithTheirLabelStepAndTransitions) {
  PageSession s = open_clean(kPage);
  const std::string next = R"(<main><p data-node-id="a1">Hi</p></main>)";
  PreparedWrite change = record_of(s, next, "Edit text");
  change.marks = {{"pages/a.html#a1", 0, 1}};
  change.boards = {{"board", {0, 0}, {10, 20}}};
  ASSERT_EQ(install(s, std::move(change), true), InstallOutcome::Installed);
  const HistoryEntry recorded = s.undo.back();
  EXPECT_EQ(recorded.marks, (std::vector<MarkTransition>{{"pages/a.html#a1", 0, 1}}));

  // Undo: the history step hands the transitions the undo performs.
  PreparedWrite undo = write_of(s, kPage, types::Undo{back_edits(kPage, next)});
  undo.marks = {{"pages/a.html#a1", 1, 0}};
  undo.boards = {{"board", {10, 20}, {0, 0}}};
  s.merging = true;
  ASSERT_EQ(install(s, std::move(undo), true), InstallOutcome::Installed);
  EXPECT_FALSE(s.merging);
  EXPECT_TRUE(s.undo.empty());
  ASSERT_EQ(s.redo.size(), 1u);
  const HistoryEntry& redo_entry = s.redo.back();
  EXPECT_EQ(redo_entry.label, "Edit text");
  EXPECT_EQ(redo_entry.step, recorded.step);
  EXPECT_EQ(redo_entry.marks, recorded.marks);
  EXPECT_EQ(redo_entry.boards, recorded.boards);
  EXPECT_EQ(applied(kPage, redo_entry.edits), next);

  PreparedWrite redo = write_of(s, next, types::Redo{back_edits(next, kPage)});
  redo.marks = recorded.marks;
  redo.boards = recorded.boards;
  ASSERT_EQ(install(s, std::move(redo), true), InstallOutcome::Installed);
  EXPECT_TRUE(s.redo.empty());
  ASSERT_EQ(s.undo.size(), 1u);
  EXPECT_EQ(s.undo.back(), recorded);
}

TEST(PageSessionInstall, UndoOfAnEmptyHistoryStillAddsARedoEntry) {
  PageSession s = open_clean(kPage);
  const std::uint64_t before = NEXT_STEP.load();
  ASSERT_EQ(install(s, write_of(s, "<p>x</p>", types::Undo{}), true), InstallOutcome::Installed);
  ASSERT_EQ(s.redo.size(), 1u);
  EXPECT_EQ(s.redo[0].label, "Change");
  EXPECT_FALSE(s.redo[0].mergeable);
  EXPECT_GE(s.redo[0].step, before);
  EXPECT_TRUE(s.undo.empty());
}

TEST(PageSessionInstall, RecordAfterTwoUndosEmptiesRedo) {
  PageSession s = open_clean(kPage);
  const std::string one = R"(<main><p data-node-id="a1">One</p></main>)";
  const std::string two = R"(<main><p data-node-id="a1">Two</p></main>)";
  ASSERT_EQ(install(s, record_of(s, one), true), InstallOutcome::Installed);
  ASSERT_EQ(install(s, record_of(s, two), true), InstallOutcome::Installed);
  ASSERT_EQ(install(s, write_of(s, one, types::Undo{back_edits(one, two)}), true),
            InstallOutcome::Installed);
  ASSERT_EQ(install(s, write_of(s, kPage, types::Undo{back_edits(kPage, one)}), true),
            InstallOutcome::Installed);
  ASSERT_EQ(s.redo.size(), 2u);
  ASSERT_EQ(install(s, record_of(s, "<p>three</p>", "Three"), true), InstallOutcome::Installed);
  EXPECT_TRUE(s.redo.empty());
  ASSERT_EQ(s.undo.size(), 1u);
  EXPECT_EQ(s.undo[0].label, "Three");
  EXPECT_FALSE(s.merging);
}

// A scene session whose newest undo entry is an open agent step from kScene to `changed`.
PageSession scene_with_agent_step(std::string_view changed) {
  PageSession s = open_clean(kScene);
  EXPECT_TRUE(std::holds_alternative<Observation::Reparsed>(observe(s, changed).value));
  EXPECT_TRUE(s.merging);
  EXPECT_EQ(s.undo.size(), 1u);
  return s;
}

TEST(PageSessionInstall, MergeFoldsIntoTheOpenAgentStep) {
  const std::string changed = R"(<main data-nolda-scene><mesh r="5"></mesh></main>)";
  PageSession s = scene_with_agent_step(changed);
  const HistoryEntry before = s.undo.back();
  const std::string merged = R"(<main data-nolda-scene><mesh r="6"></mesh></main>)";
  ASSERT_EQ(install(s, write_of(s, merged, types::Merge{}), true), InstallOutcome::Installed);
  ASSERT_EQ(s.undo.size(), 1u);
  EXPECT_TRUE(s.merging);
  const HistoryEntry& entry = s.undo.back();
  EXPECT_EQ(entry.label, before.label);
  EXPECT_EQ(entry.step, before.step);
  EXPECT_TRUE(entry.mergeable);
  ASSERT_EQ(entry.edits.size(), 1u);
  EXPECT_EQ(applied(merged, entry.edits), kScene);
}

TEST(PageSessionInstall, MergeBackToTheStartDropsTheEntry) {
  PageSession s = scene_with_agent_step(R"(<main data-nolda-scene><mesh r="5"></mesh></main>)");
  ASSERT_EQ(install(s, write_of(s, kScene, types::Merge{}), true), InstallOutcome::Installed);
  EXPECT_TRUE(s.undo.empty());
  EXPECT_FALSE(s.merging);
}

TEST(PageSessionInstall, MergeWhoseEntryNoLongerAppliesDropsIt) {
  PageSession s = scene_with_agent_step(R"(<main data-nolda-scene><mesh r="5"></mesh></main>)");
  s.undo.back().edits = {Edit::make(Span{0, 100'000}, "")};
  ASSERT_EQ(install(s, write_of(s, "<main data-nolda-scene></main>", types::Merge{}), true),
            InstallOutcome::Installed);
  EXPECT_TRUE(s.undo.empty());
  EXPECT_FALSE(s.merging);
}

TEST(PageSessionInstall, MergeWithoutAnOpenStepLeavesHistory) {
  PageSession s = open_clean(kPage);
  const std::string one = R"(<main><p data-node-id="a1">One</p></main>)";
  ASSERT_EQ(install(s, record_of(s, one), true), InstallOutcome::Installed);
  const auto undo = s.undo;
  ASSERT_EQ(install(s, write_of(s, "<p>merged</p>", types::Merge{}), true),
            InstallOutcome::Installed);
  EXPECT_EQ(s.undo, undo);
  EXPECT_EQ(s.revision, 2u);
  EXPECT_EQ(s.source, "<p>merged</p>");
}

// ---- paired moves and restoration ---------------------------------------------------------

TEST(PageSessionMove, WithoutEarlierSessionOnlyTheMoveEntry) {
  PageSession s = open_clean(kPage);
  s.undo.push_back(HistoryEntry{.label = "old"});
  s.redo.push_back(HistoryEntry{.label = "old redo"});
  record_paired_move(s, nullptr, 11, 99);
  EXPECT_EQ(s.undo, (std::vector<HistoryEntry>{{.link = 11, .label = "Move", .step = 99}}));
  EXPECT_TRUE(s.redo.empty());
}

TEST(PageSessionMove, CarriesTheEarlierHistory) {
  PageSession earlier = open_clean(kPage);
  earlier.undo.push_back(HistoryEntry{.label = "first", .step = 3});
  earlier.undo.push_back(HistoryEntry{.label = "second", .step = 4});
  earlier.redo.push_back(HistoryEntry{.label = "redo", .step = 5});
  PageSession moved = open_clean(kPage);
  moved.redo.push_back(HistoryEntry{.label = "own redo"});
  record_paired_move(moved, &earlier, 12, 100);
  ASSERT_EQ(moved.undo.size(), 3u);
  EXPECT_EQ(moved.undo[0].label, "first");
  EXPECT_EQ(moved.undo[1].label, "second");
  EXPECT_EQ(moved.undo[2], (HistoryEntry{.link = 12, .label = "Move", .step = 100}));
  EXPECT_TRUE(moved.redo.empty());
  EXPECT_EQ(earlier.undo.size(), 2u);  // the earlier session is only read

  // A session that is its own earlier self keeps its history.
  record_paired_move(moved, &moved, 13, 101);
  EXPECT_EQ(moved.undo.size(), 4u);
}

TEST(PageSessionRestored, ContinuesTheReplacedSession) {
  PageSession old = open_clean(kPage);
  old.revision = 6;
  Opened fresh = PageSession::open("<p>written back</p>");
  PageSession& s = fresh.session;
  s.merging = true;
  restored(s, &old);
  EXPECT_EQ(s.id, old.id);
  EXPECT_EQ(s.revision, 7u);
  ASSERT_TRUE(s.own_write);
  EXPECT_EQ(s.own_write->bytes, "<p>written back</p>");
  EXPECT_EQ(s.own_write->digest, hash::blake3("<p>written back</p>"));
  EXPECT_FALSE(s.merging);
  EXPECT_EQ(observe(s, "<p>written back</p>"), Observation{Observation::OwnWrite{}});
}

TEST(PageSessionRestored, WithoutReplacedSessionTakesANewId) {
  PageSession s = open_clean(kPage);
  const std::uint64_t id = s.id;
  PreparedWrite planned = record_of(s, "<p>x</p>");
  restored(s, nullptr);
  EXPECT_GT(s.id, id);
  EXPECT_EQ(s.revision, 1u);
  // What was prepared before the restoration no longer lands.
  EXPECT_EQ(install(s, std::move(planned), true), InstallOutcome::Stale);
}

}  // namespace
}  // namespace nolda::session::page
