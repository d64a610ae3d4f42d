// `nolda-inspect project` from outside: the tokens of an opened project against `b3sum`,
// folder tokens recomputed from the listing alone, and checked writes and the working copy
// while real programs (`cp`, `rm`, `cmp`) act on the files between the script's lines.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "nolda/json/read.hpp"
#include "nolda/test_support/temp_folder.hpp"
#include "tools/nolda-inspect/driven.hpp"

namespace {

using nolda::test_support::TempFolder;
using nolda_inspect_test::Driven;

constexpr std::string_view kPage = "<p data-node-id=\"a\">Hi</p>";

// What `command` prints, its last line feed dropped.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buf{};
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;)
    out.append(buf.data(), n);
  ::pclose(pipe);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

void make_project(const TempFolder& dir) {
  dir.make_file("pages/index.html", kPage);
  dir.make_file("pages/about.html", "<main data-node-id=\"m\"><h1>About</h1></main>");
  dir.make_file("pages/index.frames/hero.html",
                "<main data-nolda-frame=\"pages/index.html\" data-node-id=\"f\"></main>");
  dir.make_file("pages/docs/deep/page.html", "<p>deep</p>");
  dir.make_folder("pages/empty");
  dir.make_file("marketing/pages/launch.html", kPage);
  dir.make_file("animations/intro.html", "<main data-nolda-animation data-node-id=\"r\"></main>");
  dir.make_file("vectors/logo.svg", "<svg/>");
}

TEST(ProjectTool, TokensAgreeWithB3sumAndFolderTokensFollowFromTheListing) {
  if (!have("b3sum")) GTEST_SKIP() << "b3sum is not installed";
  TempFolder dir;
  make_project(dir);
  const std::string tool =
      std::string(NOLDA_INSPECT_PATH) + " project '" + dir.path().string() + "'";
  const std::string first = output_of(tool);
  ASSERT_EQ(output_of(tool), first);  // the same listing every time
  auto record = nolda::json::parse(first);
  ASSERT_TRUE(record.has_value()) << first;
  const nolda::json::Array& entries = *record->find("entries")->as_array();
  ASSERT_GE(entries.size(), 10u);
  static const std::vector<std::string> kKinds = {"page",        "folder",    "frame", "map",
                                                  "component",   "animation", "scene", "vector",
                                                  "publication", "example"};
  for (const nolda::json::Value& entry : entries) {
    const std::string path(*entry.find("path")->as_string());
    const std::string kind(*entry.find("kind")->as_string());
    const std::string token(*entry.find("token")->as_string());
    SCOPED_TRACE(path);
    if (kind != "folder") {
      EXPECT_EQ(token, output_of("b3sum --no-names '" + (dir / path).string() + "'"));
      continue;
    }
    // A folder's token: the BLAKE3 of every entry below it, in path order: its path, its
    // kind's number as one byte, its token (a sub-folder's counted empty).
    const std::string bytes_file = (dir / ".folder-bytes").string();
    std::ofstream bytes(bytes_file, std::ios::binary);
    for (const nolda::json::Value& below : entries) {
      const std::string other(*below.find("path")->as_string());
      if (!other.starts_with(path + "/")) continue;
      const std::string other_kind(*below.find("kind")->as_string());
      bytes << other;
      bytes.put(
          static_cast<char>(std::find(kKinds.begin(), kKinds.end(), other_kind) - kKinds.begin()));
      if (other_kind != "folder") bytes << *below.find("token")->as_string();
    }
    bytes.close();
    EXPECT_EQ(token, output_of("b3sum --no-names '" + bytes_file + "'"));
    std::remove(bytes_file.c_str());
  }
}

// Runs `peer` in the project folder; true when it succeeded.
bool peer(const TempFolder& dir, const std::string& command) {
  return std::system(("cd '" + dir.path().string() + "' && " + command).c_str()) == 0;
}

TEST(ProjectTool, CheckedWritesTouchOnlyTheirBytesAndRefusalsNone) {
  if (!have("b3sum") || !have("cmp")) GTEST_SKIP() << "b3sum or cmp is not installed";
  TempFolder dir;
  make_project(dir);
  Driven tool({"project", dir.path().string(), "-"}, (dir / ".err").string());
  ASSERT_TRUE(tool.started());
  ASSERT_TRUE(tool.read_line().has_value());  // the open record comes first
  const std::string hash =
      output_of("b3sum --no-names '" + (dir / "pages/index.html").string() + "'");
  ASSERT_TRUE(peer(dir, "cp pages/index.html before.html"));

  // A hash the canvas no longer shows: refused, and the file is byte for byte as it was.
  const auto stale = tool.ask(R"({"op":"write","path":"pages/index.html","expectedSourceHash":")" +
                              std::string(64, '0') +
                              R"(","label":"copying","edits":[{"start":22,"end":22,"text":"!"}]})");
  ASSERT_TRUE(stale.has_value());
  EXPECT_TRUE(stale->starts_with(R"({"refused":"the Page changed after geometry was measured)"))
      << *stale;
  EXPECT_TRUE(peer(dir, "cmp -s before.html pages/index.html"));

  const auto written = tool.ask(
      R"({"op":"write","path":"pages/index.html","expectedSourceHash":")" + hash +
      R"(","label":"the structural write","edits":[{"start":22,"end":22,"text":" there"}],)"
      R"("patch":{"positions":{"pages/index.html":[40,-8]}}})");
  ASSERT_TRUE(written.has_value());
  const std::string after =
      output_of("b3sum --no-names '" + (dir / "pages/index.html").string() + "'");
  EXPECT_EQ(*written,
            R"({"sourceHash":")" + after + R"(","minted":[],"sidecar":null,"wrotePage":true})");
  // Only the edited bytes changed: the head and the tail are the old file's.
  EXPECT_TRUE(peer(dir, "cmp -s -n 22 before.html pages/index.html"));
  EXPECT_TRUE(peer(dir, "test \"$(tail -c 4 pages/index.html)\" = '</p>'"));
  EXPECT_TRUE(peer(dir, "grep -q '\"x\": 40' .nolda/layout.json"));
  EXPECT_EQ(tool.ask(R"({"op":"history","path":"pages/index.html"})").value_or(""),
            R"({"undo":["Change"],"redo":[]})");
  EXPECT_EQ(tool.finish().second, 0);
}

TEST(ProjectTool, UnsavedTextSurvivesPeersThatReplaceOrRemoveThePage) {
  if (!have("b3sum") || !have("cmp")) GTEST_SKIP() << "b3sum or cmp is not installed";
  TempFolder dir;
  make_project(dir);
  dir.make_file("pages/b.html", kPage);
  dir.make_file("theirs.html", "<p data-node-id=\"a\">Theirs</p>");
  dir.make_file("typed.html", "<p data-node-id=\"a\">Hi there</p>");
  ::setenv("NOLDA_WORKING_COPY", "1", 1);
  Driven tool({"project", dir.path().string(), "-"}, (dir / ".err").string());
  ::unsetenv("NOLDA_WORKING_COPY");
  ASSERT_TRUE(tool.started());
  ASSERT_TRUE(tool.read_line().has_value());
  const std::string hash =
      output_of("b3sum --no-names '" + (dir / "pages/index.html").string() + "'");
  for (const char* page : {"pages/index.html", "pages/b.html"}) {
    const auto written = tool.ask(
        R"({"op":"write","path":")" + std::string(page) + R"(","expectedSourceHash":")" + hash +
        R"(","label":"the structural write","edits":[{"start":22,"end":22,"text":" there"}]})");
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(written->starts_with(R"({"sourceHash")")) << *written;
  }
  EXPECT_EQ(tool.ask(R"({"op":"session","path":"pages/index.html"})")
                    .value_or("")
                    .find(R"("unsaved":true)") != std::string::npos,
            true);
  // The file still holds the old text: the working copy has not written it yet.
  EXPECT_TRUE(peer(dir, "test \"$(cat pages/index.html)\" = '<p data-node-id=\"a\">Hi</p>'"));

  ASSERT_TRUE(peer(dir, "cp theirs.html pages/index.html"));
  const auto rewritten = tool.ask(R"({"op":"reconcile","path":"pages/index.html"})");
  ASSERT_TRUE(rewritten.has_value());
  EXPECT_TRUE(rewritten->starts_with(R"({"kind":"PageRewritten")")) << *rewritten;
  EXPECT_TRUE(peer(dir, "cmp -s typed.html .nolda/recovery/pages__index.html.*.recovery"));
  EXPECT_TRUE(peer(dir, "cmp -s theirs.html pages/index.html"));

  ASSERT_TRUE(peer(dir, "rm pages/b.html"));
  const auto gone = tool.ask(R"({"op":"reconcile","path":"pages/b.html"})");
  ASSERT_TRUE(gone.has_value());
  EXPECT_TRUE(gone->find(R"("arrival":"Gone")") != std::string::npos) << *gone;
  EXPECT_TRUE(peer(dir, "cmp -s typed.html .nolda/recovery/pages__b.html.*.recovery"));
  EXPECT_TRUE(peer(dir, "test \"$(cat .nolda/recovery/.gitignore)\" = '*'"));

  // The flush hands out both keepings and writes nothing over the peers' files.
  const auto flushed = tool.ask(R"({"op":"flush"})");
  ASSERT_TRUE(flushed.has_value());
  EXPECT_EQ(std::count(flushed->begin(), flushed->end(), 'K'), 2) << *flushed;
  EXPECT_TRUE(peer(dir, "cmp -s theirs.html pages/index.html && test ! -e pages/b.html"));
  EXPECT_EQ(tool.finish().second, 0);
}

}  // namespace
