#include "nolda/project/error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace nolda::project {
namespace {

TEST(ProjectError, Sentences) {
  struct Case {
    ProjectError error;
    std::string_view sentence;
  };
  const Case cases[] = {
      {ProjectError::filesystem("pages/missing.html", fs::FsError::os(ENOENT)),
       "project filesystem error at pages/missing.html: No such file or directory"},
      {ProjectError::filesystem("/abs/project/theme.css", fs::FsError::os(EACCES)),
       "project filesystem error at /abs/project/theme.css: Permission denied"},
      {ProjectError::filesystem("/p", fs::FsError::refusal("could not traverse Pages directory")),
       "project filesystem error at /p: could not traverse Pages directory"},
      {ProjectError::malformed_config("trailing characters at line 1 column 3"),
       "nolda.config.json is not valid: trailing characters at line 1 column 3"},
      {ProjectError::malformed_page_glob("error parsing glob 'a[': unclosed character class; "
                                         "missing ']'"),
       "the Page glob is not valid: error parsing glob 'a[': unclosed character class; missing "
       "']'"},
      {ProjectError::watcher("sending on a closed channel"),
       "project watcher failed: sending on a closed channel"},
      {ProjectError::non_utf8_page_path("a\xFF"
                                        "b"),
       R"(a Page path is not UTF-8: "a\xFFb")"},
      {ProjectError::page_path_escape("../x.html"),
       "invalid project-relative Page path: ../x.html"},
      {ProjectError::theme_path_escape("/theme.css"),
       "invalid project-relative theme path: /theme.css"},
      {ProjectError::page_symlink("pages/a.html"), "Page path is a symlink: pages/a.html"},
      {ProjectError::theme_symlink("styles"), "theme path is a symlink: styles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(c.error.to_string(), c.sentence);
    EXPECT_EQ(fmt::format("{}", c.error), c.sentence);
  }
}

TEST(ProjectError, QuotedBytes) {
  struct Case {
    std::string_view bytes;
    std::string_view quoted;
  };
  const Case cases[] = {
      {"pages/home.html", R"("pages/home.html")"},
      {"", R"("")"},
      {"a\xFF"
       "b",
       R"("a\xFFb")"},
      {"\xC3", R"("\xC3")"},                  // a sequence cut short
      {"\xC0\xAF", R"("\xC0\xAF")"},          // an overlong form
      {"\xED\xA0\x80", R"("\xED\xA0\x80")"},  // a surrogate
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},     // well-formed text stays as it is
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},   // a real U+FFFD is not an error byte
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"it's", R"("it's")"},
      {std::string_view("a\0b\t\r\n", 6), R"("a\0b\t\r\n")"},
      {"\x1B[0m\x7F", R"("\u{1b}[0m\u{7f}")"},
      {"a\xE2\x80\x8B"
       "b",
       R"("a\u{200b}b")"},  // zero width space
      {"\xCC\x81"
       "a\xCC\x81",
       "\"\\u{301}a\xCC\x81\""},  // a leading combining mark
      {"a b\xC2\xA0", R"("a b\u{a0}")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(quote_debug(c.bytes), c.quoted);
  }
}

TEST(ProjectError, VariantsCompare) {
  EXPECT_EQ(ProjectError::page_symlink("a"), ProjectError::page_symlink("a"));
  EXPECT_NE(ProjectError::page_symlink("a"), ProjectError::theme_symlink("a"));
  EXPECT_TRUE(std::holds_alternative<FilesystemError>(
      ProjectError::filesystem("x", fs::FsError::os(ENOENT)).kind));
  EXPECT_TRUE(std::get<FilesystemError>(ProjectError::filesystem("x", fs::FsError::os(ENOENT)).kind)
                  .error.not_found());
}

}  // namespace
}  // namespace nolda::project
