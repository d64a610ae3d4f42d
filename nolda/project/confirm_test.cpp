#include "nolda/project/confirm.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "nolda/fs/safe_file.hpp"
#include "nolda/hash/hash.hpp"
#include "nolda/project/project.hpp"
#include "nolda/project/writer.hpp"
#include "nolda/session/prepare.hpp"
#include "nolda/sidecar/patch.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project::confirm {
namespace {

constexpr std::string_view kPage = "<p data-node-id=\"a\">Hi</p>";
constexpr std::string_view kLabel = "the structural write";

TEST(EnsureExpectedSource, PassesOnlyWhileCanvasAndDiskAgree) {
  test_support::TempFolder dir;
  dir.make_file("pages/a.html", kPage);
  dir.make_file("pages/edited.html", "<p data-node-id=\"a\">Edited</p>");
  dir.make_folder("pages/folder.html");
  ASSERT_EQ(::mkfifo((dir / "pages/pipe.html").c_str(), 0644), 0);
  dir.make_link("pages/link.html", "a.html");
  const session::page::PageSession session = session::page::PageSession::open(kPage).session;
  const std::string hash = hash::blake3_hex(kPage);
  session::page::PageSession unsaved = session;
  unsaved.unsaved = true;
  unsaved.source = "<p data-node-id=\"a\">Edited</p>";
  session::page::PageSession notes = session;
  notes.read_only = true;
  const session::page::PageSession broken = session::page::PageSession::open("<p>x<b").session;

  struct Case {
    std::string name;
    std::string path;
    const session::page::PageSession* session;
    std::string expected;
    std::string sentence;  // empty: passes
    bool stale_line;
  };
  const std::string measure = "the Page changed after geometry was measured (";
  const Case cases[] = {
      {"current", "pages/a.html", &session, hash, "", false},
      {"edited outside", "pages/edited.html", &session, hash,
       measure + "the file on disk changed outside this session); measure again before the "
                 "structural write",
       true},
      {"canvas behind", "pages/edited.html", &session,
       hash::blake3_hex("<p data-node-id=\"a\">Edited</p>"),
       measure + "the canvas is behind the last accepted write); measure again before the "
                 "structural write",
       true},
      {"both moved", "pages/edited.html", &session, std::string(64, '0'),
       measure + "the canvas and the file both moved); measure again before the structural write",
       true},
      {"unsaved text still on disk", "pages/edited.html", &unsaved, hash, "", false},
      {"missing", "pages/missing.html", &session, hash,
       "could not confirm the Page before the structural write: No such file or directory", false},
      {"a FIFO", "pages/pipe.html", &session, hash,
       "could not confirm the Page before the structural write: not a regular file", false},
      {"a folder", "pages/folder.html", &session, hash,
       "could not confirm the Page before the structural write: Is a directory", false},
      {"no page", "pages/a.html", &broken, hash,
       "the Page is not renderable before the structural write", false},
      {"read-only session", "pages/a.html", &notes, hash, "pages/a.html is read only.", false},
      {"release notes", ".nolda/release-notes/pages/a.html", &session, hash,
       "Release notes can't be changed. Copy it into one of your pages to change it.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    const auto checked = ensure_expected_source(dir.path(), c.path, *c.session, c.expected, kLabel);
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.sentence.empty()) {
      EXPECT_TRUE(checked.has_value()) << checked.error();
    } else {
      ASSERT_FALSE(checked.has_value());
      EXPECT_EQ(checked.error(), c.sentence);
    }
    EXPECT_EQ(err.starts_with("[nolda] stale receipt for " + c.path + " before " +
                              std::string(kLabel) + ": expected "),
              c.stale_line)
        << err;
  }
  // A link at the page is never followed.
  const auto linked = ensure_expected_source(dir.path(), "pages/link.html", session, hash, kLabel);
  ASSERT_FALSE(linked.has_value());
  EXPECT_TRUE(
      linked.error().starts_with("could not confirm the Page before the structural write: "));
}

TEST(EnsureLandedUnder, TheInsertMustAddOneElementUnderTheAnchorsHost) {
  const tree::page::Page before =
      *tree::page::Page::parse(R"(<main data-node-id="m"><p data-node-id="p">x</p></main>)").value;
  const auto write_of = [](std::string source, std::vector<std::string> minted) {
    session::types::PreparedWrite write{
        .action = session::types::Unrecorded{}, .page = {}, .source = std::move(source)};
    write.minted = std::move(minted);
    return write;
  };
  using mutate::Anchor;
  using mutate::NodeAddress;
  const std::string inside =
      R"(<main data-node-id="m"><i data-node-id="n"><b data-node-id="k"></b></i><p data-node-id="p">x</p></main>)";
  const std::string beside =
      R"(<main data-node-id="m"><p data-node-id="p">x</p></main><i data-node-id="n"></i>)";
  struct Case {
    std::string name;
    std::string source;
    std::vector<std::string> minted;
    Anchor anchor;
    std::string answer;  // the id, or the refusal
    bool landed;
  };
  const Case cases[] = {
      {"first child", inside, {"n", "k"}, Anchor::first_child_of(NodeAddress::id("m")), "n", true},
      {"before a sibling", inside, {"n"}, Anchor::before(NodeAddress::id("p")), "n", true},
      {"wrong host",
       beside,
       {"n"},
       Anchor::first_child_of(NodeAddress::id("m")),
       "the inserted node did not land under the anchor's host",
       false},
      {"document end", beside, {"n"}, Anchor::document_end(), "n", true},
      {"nothing minted",
       inside,
       {},
       Anchor::document_end(),
       "an insert must mint exactly one id, minted 0",
       false},
      {"absent id",
       inside,
       {"z"},
       Anchor::document_end(),
       "id z appears 0 times after the insert",
       false},
      {"a second element outside",
       inside,
       {"n", "p"},
       Anchor::first_child_of(NodeAddress::id("m")),
       "an insert adds one element: p is not inside n",
       false},
      {"not UTF-8",
       "<p>\xff</p>",
       {"n"},
       Anchor::document_end(),
       "invalid utf-8 sequence of 1 bytes from index 3",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto landed = ensure_landed_under(write_of(c.source, c.minted), c.anchor, before);
    EXPECT_EQ(landed.has_value(), c.landed);
    EXPECT_EQ(landed ? *landed : landed.error(), c.answer);
  }
}

}  // namespace
}  // namespace nolda::project::confirm

namespace nolda::project::confirm {
namespace {

session::types::PreparedWrite typed_write(const session::page::PageSession& session) {
  auto write =
      session::prepare::prepare_applied(session, "<p data-node-id=\"a\">Hi there</p>",
                                        {text::edit::Edit::make(Span{22, 22}, " there")}, {});
  EXPECT_TRUE(write.has_value());
  return std::move(*write);
}

TEST(WriteAndInstall, AStaleWriteNeverReachesTheDisk) {
  test_support::TempFolder dir;
  dir.make_file("pages/a.html", kPage);
  session::page::PageSession session = session::page::PageSession::open(kPage).session;
  session::types::PreparedWrite write = typed_write(session);
  ++session.revision;  // the session moved on after the write was prepared
  const auto stale = write_and_install(nullptr, dir.path(), "pages/a.html", session, write);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error(), "the prepared write is stale");
  EXPECT_EQ(fs::read_beneath(dir.path(), "pages/a.html").value_or(""), kPage);

  --session.revision;
  const auto landed = write_and_install(nullptr, dir.path(), "pages/a.html", session, write);
  ASSERT_TRUE(landed.has_value()) << landed.error();
  EXPECT_EQ(fs::read_beneath(dir.path(), "pages/a.html").value_or(""), *landed);
  EXPECT_EQ(session.undo.size(), 1u);
  const auto handed = writer::take_accepted(dir.path(), "pages/a.html");
  ASSERT_TRUE(handed != nullptr);
  EXPECT_EQ(handed->source, *landed);
  EXPECT_TRUE(writer::take_accepted(dir.path(), "pages/a.html") == nullptr);
}

TEST(WriteAndInstall, TheWorkingCopyHoldsTheTextAndMarksThePage) {
  test_support::TempFolder dir;
  dir.make_file("pages/a.html", kPage);
  working_copy::WorkingCopy copy = working_copy::start_working_copy();
  session::page::PageSession session = session::page::PageSession::open(kPage).session;
  const auto held =
      write_and_install(&copy, dir.path(), "pages/a.html", session, typed_write(session));
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(session.unsaved);
  EXPECT_EQ(copy.pending, std::vector<std::string>{"pages/a.html"});
  EXPECT_EQ(fs::read_beneath(dir.path(), "pages/a.html").value_or(""), kPage);
}

TEST(AdoptPage, GivesMissingIdsAndWritesThePageOnce) {
  test_support::TempFolder dir;
  dir.make_file("pages/full.html", kPage);
  dir.make_file("pages/bare.html", "<section><p>one</p><p>two</p></section>");
  dir.make_file("pages/moved.html", "<section><p>one</p></section>");
  auto project = Project::open(dir.path());
  ASSERT_TRUE(project.has_value());

  const auto nothing = project->adopt_page("pages/full.html");
  ASSERT_TRUE(nothing.has_value());
  EXPECT_FALSE(nothing->has_value());

  const auto added = project->adopt_page("pages/bare.html");
  ASSERT_TRUE(added.has_value()) << added.error();
  EXPECT_EQ(added->value_or(0), 3u);
  const std::string written = fs::read_beneath(dir.path(), "pages/bare.html").value_or("");
  EXPECT_EQ(written, project->pages.at("pages/bare.html").session.source);
  EXPECT_NE(written.find("data-node-id"), std::string::npos);

  dir.make_file("pages/moved.html", "<section><p>changed</p></section>");
  const auto refused = project->adopt_page("pages/moved.html");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "the file changed on disk since it was accepted");
  EXPECT_EQ(project->adopt_page("pages/none.html").error(), "the Page is not part of this project");
}

}  // namespace
}  // namespace nolda::project::confirm

namespace nolda::project::confirm {
namespace {

bool has_temporaries(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".nolda-save-")) return true;
  }
  return false;
}

TEST(InterruptedWrites, EveryStepThatFailsLeavesPageSessionAndLayoutAsTheyWere) {
  using fs::WriteStep;
  for (const WriteStep step : {WriteStep::Create, WriteStep::Permissions, WriteStep::Write,
                               WriteStep::Sync, WriteStep::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    test_support::TempFolder dir;
    dir.make_file("pages/a.html", kPage);
    session::page::PageSession session = session::page::PageSession::open(kPage).session;
    sidecar::patch::SidecarPatch patch;
    patch.positions["pages/a.html"] = {1, 2};
    const fs::testing::ScopedFault fault(step, EIO);
    const auto outcome = confirm_with_sidecar(nullptr, dir.path(), "pages/a.html", session,
                                              typed_write(session), patch);
    EXPECT_TRUE(fault.fired());
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(fs::read_beneath(dir.path(), "pages/a.html").value_or(""), kPage);
    EXPECT_EQ(session.revision, 0u);
    EXPECT_EQ(session.source, kPage);
    EXPECT_TRUE(session.undo.empty());
    EXPECT_FALSE(has_temporaries(dir / "pages"));
    EXPECT_FALSE(std::filesystem::exists(dir / ".nolda/layout.json"));
  }
}

TEST(InterruptedWrites, AFullFileSystemRefusesTheWriteAndKeepsThePage) {
  test_support::TempFolder dir;
  const std::filesystem::path small = dir / "small";
  std::filesystem::create_directories(small);
  const std::string mount = "mount -t tmpfs -o size=64k tmpfs '" + small.string() + "' 2>/dev/null";
  if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { (void)std::system(("umount '" + at.string() + "'").c_str()); }
  } unmount{small};
  const std::string page = "<p data-node-id=\"a\">" + std::string(40'000, 'x') + "</p>";
  ASSERT_TRUE(test_support::put_file(small / "pages/a.html", page));
  session::page::PageSession session = session::page::PageSession::open(page).session;
  const std::string bigger = "<p data-node-id=\"a\">" + std::string(40'000, 'x') + "y</p>";
  auto write = session::prepare::prepare_applied(
      session, bigger, {text::edit::Edit::make(Span{40'020, 40'020}, "y")}, {});
  ASSERT_TRUE(write.has_value()) << write.error().to_string();
  const auto outcome =
      write_and_install(nullptr, small, "pages/a.html", session, std::move(*write));
  ASSERT_FALSE(outcome.has_value());
  EXPECT_NE(outcome.error().find("No space left on device"), std::string::npos) << outcome.error();
  EXPECT_EQ(fs::read_beneath(small, "pages/a.html").value_or(""), page);
  EXPECT_EQ(session.revision, 0u);
  EXPECT_FALSE(has_temporaries(small / "pages"));
}

}  // namespace
}  // namespace nolda::project::confirm
