#include "nolda/project/steps/validate.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "nolda/hash/hash.hpp"
#include "nolda/project/steps/structural.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project::steps {
namespace {

ProjectPage page_of(std::string_view bytes) {
  session::page::Opened opened = session::page::PageSession::open(bytes);
  return ProjectPage{std::move(opened.cold_open), std::move(opened.session)};
}

TEST(FrameOwners, OnlyAnOpenReadablePageThatIsNoFrameOwnsFrames) {
  validate::Pages pages;
  pages.emplace("pages/home.html", page_of("<p data-node-id=\"a\">x</p>"));
  pages.emplace("pages/home.frames/hero.html",
                page_of("<main data-nolda-frame=\"pages/home.html\" data-node-id=\"f\"></main>"));
  pages.emplace("pages/broken.html", page_of("<p>x<b"));
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"pages/home.html", ""},
      {"", "invalid frame owner Page path "},
      {"../home.html", "invalid frame owner Page path ../home.html"},
      {"/pages/home.html", "invalid frame owner Page path /pages/home.html"},
      {"pages/./home.html", "invalid frame owner Page path pages/./home.html"},
      {"pages/other.html", "unknown frame owner Page pages/other.html"},
      {"pages/broken.html", "unknown frame owner Page pages/broken.html"},
      {"pages/home.frames/hero.html",
       "a frame cannot own another frame: pages/home.frames/hero.html"},
  };
  for (const auto& [owner, sentence] : cases) {
    SCOPED_TRACE(owner);
    const auto checked = validate::validate_owner_page(pages, owner);
    EXPECT_EQ(checked ? std::string() : checked.error(), sentence);
  }
  const tree::page::Page& frame = *pages.at("pages/home.frames/hero.html").session.page;
  EXPECT_EQ(validate::owner_page_path(pages, "pages/home.frames/hero.html", frame).value_or(""),
            "pages/home.html");
  const tree::page::Page& home = *pages.at("pages/home.html").session.page;
  EXPECT_EQ(validate::owner_page_path(pages, "pages/home.html", home).value_or(""),
            "pages/home.html");
}

TEST(CopyIntoPage, StaleSourcesLabelsAndNewFiles) {
  test_support::TempFolder dir;
  constexpr std::string_view kPage = "<p data-node-id=\"a\">x</p>";
  dir.make_file("pages/a.html", "<p data-node-id=\"a\">changed</p>");
  const session::page::PageSession session = session::page::PageSession::open(kPage).session;
  testing::internal::CaptureStderr();
  const auto stale = structural::ensure_copy_source(dir.path(), "pages/a.html", session,
                                                    hash::blake3_hex(kPage), "copying");
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error(), "The page changed since the copy began; nothing was written.");

  const auto write = structural::prepare_copy_to_canvas(
      session, "<p data-node-id=\"a\">xy</p>", {text::edit::Edit::make(Span{21, 21}, "y")});
  ASSERT_TRUE(write.has_value()) << write.error().to_string();
  EXPECT_EQ(write->label, "Copy to canvas");

  fs::Fd file(::open((dir / "new.html").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  ASSERT_TRUE(file.valid());
  ASSERT_TRUE(structural::write_new_file(std::move(file), "<p>new</p>").has_value());
  EXPECT_EQ(fs::read_beneath(dir.path(), "new.html").value_or(""), "<p>new</p>");
  // A device that takes no bytes: the failure is reported, never a file "written".
  fs::Fd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  if (full.valid()) {
    const auto failed = structural::write_new_file(std::move(full), "bytes");
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().text, "No space left on device");
  }
}

}  // namespace
}  // namespace nolda::project::steps
