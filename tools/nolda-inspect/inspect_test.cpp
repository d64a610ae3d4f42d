// The built nolda-inspect, driven as a person or an outside check drives it: one table of
// invocations, each with what it must print on standard output or standard error and its
// exit status. Every case runs in a fresh copy of the fixture folder below, where `{dir}`
// in an argument or an expected text stands for that folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "nolda/fs/safe_file.hpp"
#include "nolda/page/id_source.hpp"
#include "nolda/session/page.hpp"
#include "nolda/test_support/temp_folder.hpp"

extern char** environ;

namespace {

using nolda::test_support::get_file;
using nolda::test_support::TempFolder;

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string stdin_path;  // standard input from this file; empty: nothing to read
  int status = 0;
  // With status 0, what standard output shows (and standard error nothing); else what
  // standard error shows (and standard output nothing). A line feed follows.
  std::string expect;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string expand(std::string text, const std::string& dir) {
  for (std::size_t at = 0; (at = text.find("{dir}", at)) != std::string::npos; at += dir.size())
    text.replace(at, 5, dir);
  return text;
}

// The fixture: the files the cases read and write.
void make_fixture(const TempFolder& t) {
  t.make_file("page.html", "<p data-node-id=\"aaaaaaaaaa\">Hi <b>you</b></p>\n");
  t.make_file("value.json", "{ \"a\": [1, 2.5] }");
  t.make_file("unclean.html", "<b>x</i>");
  t.make_file("refs.txt", "a &amp; b&#x41;");
  t.make_file("text.txt", "hello world");
  t.make_file("past-end.json", R"([{"span": [0, 50], "replacement": ""}])");
  t.make_file("theme.css",
              ":root {\n  --brand: red;\n  --gap: 4px;\n}\n[data-design-system=\"kit\"] {\n"
              "  --text-sm: 12px;\n  --accent: var(--text-sm);\n}\n");
  t.make_file("kit.css",
              ":root { --a: 1px; }\n.card { animation: spin 1s; }\n"
              "@keyframes spin { to { top: 0 } }\n");
  t.make_file("import.css", "a {}\n@import \"a.css\";\n");
  t.make_file("declarations.txt", "color: red; margin : 0 !important;bogus");
  t.make_file("keyframes.css",
              "@keyframes spin { to { top: 0 } }\n@media print { @-webkit-keyframes fade {} }");
  t.make_file("selectors.css", "div:hover, p > .x {}");
  t.make_file("properties.css",
              ".a { --img: \"a.png\"; background: image-set(var(--img) 1x); color: var(--c); }");
  t.make_file("resources.css", "@import url(a.css) print;\n.a { background: url(b.png) }");
  t.make_file("cut-short.css", ".a { background: url(");
  t.make_file("at-rules.css", "@layer base, top;\n@media print { a { color: red } }");
  t.make_file(
      "rules.css",
      "@media (min-width: 600px) { @layer top { span, :bogus { color: red !important } } }");
  // Projects: one with a configuration, a theme and a page; one whose theme is a link;
  // one whose configuration does not read.
  t.make_file(
      "project/nolda.config.json",
      R"({"assets": "media", "breakpoints": {"wide": 1200}, "formatting": {"indent": "tab"}})");
  t.make_file("project/theme.css", "a{}");
  t.make_file("project/pages/a.html", "old");
  ASSERT_EQ(::chmod((t / "project/pages/a.html").c_str(), 0600), 0);
  t.make_file("outside.html", "outside");
  t.make_link("project/pages/linked.html", "../../outside.html");
  t.make_file("linked-theme/elsewhere.css", "a{}");
  t.make_link("linked-theme/theme.css", "elsewhere.css");
  t.make_file("broken/nolda.config.json",
              R"({"formatting": {"indent": "two"}, "assets": "/media"})");
  // Pages at the editable envelope's limits: one byte too many, one node id too many.
  t.make_file("large.html",
              "<p>" + std::string(nolda::session::page::kMaxEditableBytes - 7, 'x') + "</p>\n");
  t.make_file("binary.html", "<p>\xff</p>");
  t.make_file("scoped.css", "[data-design-system=\"kit\"] .a { color: red }");
  std::string ids;
  for (std::size_t i = 0; i <= nolda::session::page::kMaxEditableNodeIds; ++i)
    ids += "<i data-node-id=\"" + nolda::page::id_source::encode(i) + "\"></i>";
  t.make_file("many-ids.html", ids);
  t.make_folder("folder");
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0644), 0);
  // One byte over the cap, sparse: refused on its size alone.
  const int fd = ::open((t / "over-cap").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(nolda::fs::kDefaultReadCap) + 1), 0);
  ::close(fd);
}

struct Ran {
  std::string out;
  std::string err;
  int status = -1;
  bool finished = false;
};

// Runs the tool with `args`, standard input from `stdin_path` (or /dev/null), its output
// into files of `outputs`; a run that outlives its deadline is killed and reported
// unfinished.
Ran run_tool(const TempFolder& outputs, const std::vector<std::string>& args,
             const std::string& stdin_path) {
  const std::string out_path = (outputs / "out").string();
  const std::string err_path = (outputs / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(
      &actions, 0, stdin_path.empty() ? "/dev/null" : stdin_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> argv_text = {NOLDA_INSPECT_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, NOLDA_INSPECT_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Ran ran;
  if (spawned != 0) return ran;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wait_status, 0);
      return ran;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ran.finished = true;
  ran.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  ran.out = get_file(out_path);
  ran.err = get_file(err_path);
  return ran;
}

// clang-format off
const Case kCases[] = {
    // Inputs are read as the engine reads files: never a folder, device or FIFO, never more
    // than the cap, and standard input within the same cap.
    {"FolderIsRefused", {"page", "{dir}/folder"}, "", 2,
     "nolda-inspect page: {dir}/folder: Is a directory"},
    {"DeviceIsRefused", {"css", "/dev/zero"}, "", 2,
     "nolda-inspect css: /dev/zero: not a regular file"},
    {"FifoWithoutWriterIsRefused", {"page", "{dir}/fifo"}, "", 2,
     "nolda-inspect page: {dir}/fifo: not a regular file"},
    {"FileOverTheCapIsRefused", {"json", "{dir}/over-cap"}, "", 2,
     "nolda-inspect json: {dir}/over-cap: file is larger than 67108864 bytes"},
    {"MissingFileIsRefused", {"theme", "{dir}/missing.css"}, "", 2,
     "nolda-inspect theme: {dir}/missing.css: No such file or directory"},
    {"EndlessStandardInputStopsAtTheCap", {"page", "-"}, "/dev/zero", 2,
     "nolda-inspect page: standard input: file is larger than 67108864 bytes"},
    {"StandardInputOverTheCapIsRefused", {"css", "-"}, "{dir}/over-cap", 2,
     "nolda-inspect css: standard input: file is larger than 67108864 bytes"},
    {"StandardInputFolderIsRefused", {"json", "-"}, "{dir}/folder", 2,
     "nolda-inspect json: standard input: Is a directory"},
    {"SheetOfTheCascadeIsReadTheSameWay",
     {"cascade", "{dir}/page.html", "--sheet", "{dir}/fifo", "aaaaaaaaaa"}, "", 2,
     "nolda-inspect cascade: {dir}/fifo: not a regular file"},
    {"StandardInputIsRead", {"json", "-"}, "{dir}/value.json", 0, R"({"a":[1,2.5]})"},
    // Node ids.
    {"NodeIdEncode", {"node-id", "encode", "33"}, "", 0, R"({"value":33,"id":"bbaaaaaaaa"})"},
    {"NodeIdEncodeNotANumber", {"node-id", "encode", "x"}, "", 2,
     R"(nolda-inspect node-id encode: NUMBER must be a whole number, not "x")"},
    {"NodeIdDraws", {"node-id", "draws", "7", "3"}, "", 0,
     R"({"seed":7,"ids":["5je5kvaa2a","uqh5e5x3i6","sdwinyowry"]})"},
    {"NodeIdDrawsTooMany", {"node-id", "draws", "7", "100001"}, "", 2,
     "nolda-inspect node-id draws: COUNT is at most 100000, not 100001"},
    {"NodeIdBackfill", {"node-id", "backfill", "{dir}/page.html", "7", "single"}, "", 0,
     R"({"source":"<p data-node-id=\"aaaaaaaaaa\">Hi <b )"
     R"(data-node-id='5je5kvaa2a'>you</b></p>\n","edits":[{"span":[34,34],)"
     R"("replacement":" data-node-id='5je5kvaa2a'"}],"minted":[{"id":"5je5kvaa2a","node":3}]})"},
    {"NodeIdBackfillUncleanPage", {"node-id", "backfill", "{dir}/unclean.html", "7"}, "", 1,
     "backfill refused: the page did not parse cleanly, so its spans cannot be trusted"},
    {"NodeIdWrite", {"node-id", "write", "-", "3", "bbbbbbbbbb", "none"}, "{dir}/page.html", 0,
     R"({"edit":{"span":[34,34],"replacement":" data-node-id=bbbbbbbbbb"},)"
     R"("source":"<p data-node-id=\"aaaaaaaaaa\">Hi <b data-node-id=bbbbbbbbbb>you</b></p>\n"})"},
    {"NodeIdWriteOnText", {"node-id", "write", "{dir}/page.html", "2", "bbbbbbbbbb"}, "", 1,
     "node 2 is not an element of the page"},
    // Character references.
    {"CharrefDecode", {"charref", "decode", "-"}, "{dir}/refs.txt", 0,
     R"({"text":"a & bA","offsets":[[0,0],[1,1],[2,2],[3,7],[4,8],[5,9],[6,15]]})"},
    {"CharrefDecodeFolder", {"charref", "decode", "{dir}/folder"}, "", 2,
     "nolda-inspect charref decode: {dir}/folder: Is a directory"},
    // Selectors.
    {"SelectorParse", {"selector", "parse", "div.a > #b:hover::before"}, "", 0,
     R"({"selector":"div.a > #b:hover::before","specificity":[1,2,2],"pseudoElement":"before",)"
     R"("state":true,"nesting":false,"keys":{"id":"b","classes":[],"type":null}})"},
    {"SelectorParseRefused", {"selector", "parse", "a:bogus"}, "", 1,
     "unsupported pseudo-class `:bogus`"},
    {"SelectorStrip", {"selector", "strip", "a:hover > b::after:focus"}, "", 0,
     R"({"selector":"a:hover > b::after:focus","stripped":"a > b"})"},
    {"SelectorStripTwoSelectors", {"selector", "strip", "a", "b"}, "", 2,
     "nolda-inspect selector strip: usage: nolda-inspect selector strip SELECTOR"},
    // Edit lists.
    {"EditsApply",
     {"edits", "apply", "{dir}/text.txt", R"([{"span":[0,5],"replacement":"bye"}])"}, "", 0,
     R"({"text":"bye world"})"},
    {"EditsApplyOverlapping",
     {"edits", "apply", "{dir}/text.txt", R"([[[0,5],"a"],[[3,7],"b"]])"}, "", 1,
     "edits 0..5 and 3..7 overlap"},
    {"EditsCompose",
     {"edits", "compose", "{dir}/text.txt", R"([[[0,5],"bye"]])", R"([[[3,3],"!"]])"}, "", 0,
     R"({"edits":[{"span":[0,5],"replacement":"bye!"}],"text":"bye! world"})"},
    {"EditsComposeBadJson",
     {"edits", "compose", "{dir}/text.txt", R"([[[0,5],"bye"]])", R"([[[3],"!"]])"}, "", 2,
     "nolda-inspect edits compose: SECOND: invalid length 1,"
     " expected struct Span with 2 elements at line 1 column 5"},
    {"EditsInvert",
     {"edits", "invert", "-", R"([[[0,5],"bye"],[[11,11],"!"]])"}, "{dir}/text.txt", 0,
     R"({"edits":[{"span":[0,3],"replacement":"hello"},{"span":[9,10],"replacement":""}]})"},
    {"EditsInvertPastTheEnd", {"edits", "invert", "{dir}/text.txt", "@{dir}/past-end.json"}, "", 1,
     "edit 0..50 reaches past the end of a 11-byte input"},
    // Theme edits: theme variables and the values of a design system.
    {"CssEditCreate", {"css-edit", "create", "{dir}/theme.css", "--new", "1px"}, "", 0,
     R"({"edits":[{"span":[37,37],"replacement":"\n  --new: 1px;"}],)"
     R"("text":":root {\n  --brand: red;\n  --gap: 4px;\n  --new: )"
     R"(1px;\n}\n[data-design-system=\"kit\"] {\n  --text-sm: 12px;\n  --accent: )"
     R"(var(--text-sm);\n}\n"})"},
    {"CssEditCreateBadName", {"css-edit", "create", "{dir}/theme.css", "new", "1px"}, "", 1,
     "add-declaration refused: new is not one complete custom-property identifier"},
    {"CssEditSet", {"css-edit", "set", "-", "0", "0", "--brand", "blue"}, "{dir}/theme.css", 0,
     R"({"edits":[{"span":[19,22],"replacement":"blue"}],)"
     R"("text":":root {\n  --brand: blue;\n  --gap: 4px;\n}\n[data-design-system=\"kit\"] {\n  )"
     R"(--text-sm: 12px;\n  --accent: var(--text-sm);\n}\n"})"},
    {"CssEditSetWrongName",
     {"css-edit", "set", "{dir}/theme.css", "0", "0", "--gap", "blue"}, "", 1,
     "set-value refused: the addressed declaration is --brand, not the expected --gap"},
    {"CssEditRename",
     {"css-edit", "rename", "{dir}/theme.css", "0", "1", "--gap", "--space"}, "", 0,
     "{\"edits\":[{\"span\":[33,36],\"replacement\":\"var(--space)\"},{\"span\":[37,37],"
     R"("replacement":"\n  --space: 4px;"}],)"
     R"("text":":root {\n  --brand: red;\n  --gap: var(--space);\n  --space: )"
     R"(4px;\n}\n[data-design-system=\"kit\"] {\n  --text-sm: 12px;\n  --accent: )"
     R"(var(--text-sm);\n}\n"})"},
    {"CssEditRenameTaken",
     {"css-edit", "rename", "{dir}/theme.css", "0", "1", "--gap", "--brand"}, "", 1,
     "set-value refused: the stylesheet already declares --brand"},
    {"CssEditDelete", {"css-edit", "delete", "{dir}/theme.css", "0", "1", "--gap"}, "", 0,
     R"({"edits":[{"span":[23,37],"replacement":""}],)"
     R"("text":":root {\n  --brand: red;\n}\n[data-design-system=\"kit\"] {\n  --text-sm: )"
     R"(12px;\n  --accent: var(--text-sm);\n}\n"})"},
    {"CssEditDeleteGoneBlock", {"css-edit", "delete", "{dir}/theme.css", "5", "1", "--gap"}, "", 1,
     "remove-declaration refused: block #5 no longer exists"},
    {"CssEditValueAdd",
     {"css-edit", "value-add", "{dir}/theme.css", "kit", "--text-lg", "18px", "1.5"}, "", 0,
     R"({"edits":[{"span":[115,115],)"
     R"("replacement":"\n  --text-lg: 18px;\n  --leading-lg: 1.5;"}],)"
     R"("text":":root {\n  --brand: red;\n  --gap: 4px;\n}\n[data-design-system=\"kit\"] {\n  )"
     R"(--text-sm: 12px;\n  --accent: var(--text-sm);\n  --text-lg: 18px;\n  --leading-lg: )"
     R"(1.5;\n}\n"})"},
    {"CssEditValueAddNoSystem",
     {"css-edit", "value-add", "{dir}/theme.css", "nokit", "--x", "1px"}, "", 1,
     "theme.css has no block for nokit."},
    {"CssEditValueSet",
     {"css-edit", "value-set", "{dir}/theme.css", "kit", "--text-sm", "13px"}, "", 0,
     R"({"edits":[{"span":[83,84],"replacement":"3"}],)"
     R"("text":":root {\n  --brand: red;\n  --gap: 4px;\n}\n[data-design-system=\"kit\"] {\n  )"
     R"(--text-sm: 13px;\n  --accent: var(--text-sm);\n}\n"})"},
    {"CssEditValueSetMadeOfItself",
     {"css-edit", "value-set", "{dir}/theme.css", "kit", "--accent", "var(--accent)"}, "", 1,
     "--accent cannot be made from itself."},
    {"CssEditValueRename",
     {"css-edit", "value-rename", "{dir}/theme.css", "kit", "--text-sm", "--text-small"}, "", 0,
     "{\"edits\":[{\"span\":[82,86],\"replacement\":\"var(--text-small)\"},{\"span\":[87,87],"
     R"("replacement":"\n  --text-small: 12px;"},{"span":[113,113],"replacement":"all"}],)"
     R"("text":":root {\n  --brand: red;\n  --gap: 4px;\n}\n[data-design-system=\"kit\"] {\n  )"
     R"(--text-sm: var(--text-small);\n  --text-small: 12px;\n  --accent: )"
     R"(var(--text-small);\n}\n"})"},
    {"CssEditValueRenameBadName",
     {"css-edit", "value-rename", "{dir}/theme.css", "kit", "--text-sm", "Small"}, "", 1,
     "A name is -- and lower-case letters, numbers and hyphens."},
    {"CssEditValueDelete",
     {"css-edit", "value-delete", "{dir}/theme.css", "kit", "--accent"}, "", 0,
     R"({"edits":[{"span":[87,115],"replacement":""}],)"
     R"("text":":root {\n  --brand: red;\n  --gap: 4px;\n}\n[data-design-system=\"kit\"] {\n  )"
     R"(--text-sm: 12px;\n}\n"})"},
    {"CssEditValueDeleteMissing",
     {"css-edit", "value-delete", "{dir}/theme.css", "kit", "--nope"}, "", 1,
     "This design system has no --nope of its own."},
    // Scoping.
    {"ScopeSheet",
     {"scope", "sheet", "{dir}/kit.css", R"([data-design-system="kit"])", "kit-"}, "", 0,
     R"({"css":"[data-design-system=\"kit\"] .card,)"
     R"( .card[data-design-system=\"kit\"] { animation: kit-spin 1s; }\n@keyframes kit-spin { )"
     R"(to { top: 0 } }","variables":[["--a","1px"]],"fontFaces":[],"leftOut":[],)"
     R"("keyframes":{"spin":"kit-spin"}})"},
    {"ScopeSheetImport",
     {"scope", "sheet", "{dir}/import.css", R"([data-design-system="kit"])", "kit-"}, "", 1,
     "an @import on line 2 cannot be scoped"},
    {"ScopeVerify", {"scope", "verify", "{dir}/scoped.css", R"([data-design-system="kit"])"}, "", 0,
     R"({"scoped":true})"},
    {"ScopeVerifyWithoutSelector", {"scope", "verify", "{dir}/kit.css"}, "", 2,
     "nolda-inspect scope verify: usage: nolda-inspect scope verify SHEET|- SELECTOR"},
    // The declaration scanner.
    {"DeclScan", {"decl", "scan", "{dir}/declarations.txt", "100"}, "", 0,
     R"({"declarations":[{"whole":{"span":[100,110],"text":"color: red"},"name":{"span":[100,)"
     R"(105],"text":"color"},"value":{"span":[107,110],"text":"red"}},{"whole":{"span":[112,)"
     R"(133],"text":"margin : 0 !important"},"name":{"span":[112,118],"text":"margin"},)"
     R"("value":{"span":[121,122],"text":"0"}},{"whole":{"span":[134,139],"text":"bogus"},)"
     R"("name":{"span":[134,139],"text":"bogus"},"value":{"span":[139,139],"text":""}}]})"},
    {"DeclScanNegativeBase", {"decl", "scan", "{dir}/declarations.txt", "-1"}, "", 2,
     R"(nolda-inspect decl scan: BASE must be a whole number, not "-1")"},
    // Stylesheet scans, the model's at-rules and the cascade's rules.
    {"CssScanKeyframes", {"css-scan", "keyframes", "{dir}/keyframes.css"}, "", 0,
     R"({"keyframes":[{"name":"spin","span":[1,33]},{"name":"fade","span":[50,75]}]})"},
    {"CssScanKeyframesFifo", {"css-scan", "keyframes", "{dir}/fifo"}, "", 2,
     "nolda-inspect css-scan keyframes: {dir}/fifo: not a regular file"},
    {"CssScanSelectors", {"css-scan", "selectors", "-"}, "{dir}/selectors.css", 0,
     R"({"types":[{"name":"div","span":[0,3]},{"name":"p","span":[11,12]}],)"
     R"("pseudoClasses":[{"name":"hover","span":[3,9]}]})"},
    {"CssScanSelectorsFolder", {"css-scan", "selectors", "{dir}/folder"}, "", 2,
     "nolda-inspect css-scan selectors: {dir}/folder: Is a directory"},
    {"CssScanCustomProperties", {"css-scan", "custom-properties", "{dir}/properties.css"}, "", 0,
     R"({"referenced":["--c","--img"],"reachable":["--img"],"consumedAsText":["--c"]})"},
    {"CssScanCustomPropertiesMissing",
     {"css-scan", "custom-properties", "{dir}/missing.css"}, "", 2,
     "nolda-inspect css-scan custom-properties: {dir}/missing.css: No such file or directory"},
    {"CssScanResources",
     {"css-scan", "resources", "{dir}/resources.css",
      R"({"reachable": [], "consumed_as_text": []})"}, "", 0,
     R"({"references":[{"value":"a.css","span":[0,25],"consumedAsText":false,)"
     R"("import":"Conditional"},{"value":"b.png","span":[43,53],"consumedAsText":false,)"
     R"("import":"NotImport"}],"any":true})"},
    {"CssScanResourcesCutShort", {"css-scan", "resources", "{dir}/cut-short.css"}, "", 1,
     "the stylesheet's resource references cannot be determined reliably"},
    {"CssScanAtRules", {"css-scan", "at-rules", "{dir}/at-rules.css"}, "", 0,
     R"({"atRules":[{"head":{"span":[0,16],"text":"@layer base, top"},"block":[16,16],)"
     R"("closed":false,"terminated":true,"prelude":"@layer base, top"},{"head":{"span":[17,31],)"
     R"("text":"\n@media print "},"block":[31,51],"closed":true,"terminated":false,)"
     R"("prelude":"@media print"}],"layers":["base","top"]})"},
    {"CssScanAtRulesDevice", {"css-scan", "at-rules", "/dev/zero"}, "", 2,
     "nolda-inspect css-scan at-rules: /dev/zero: not a regular file"},
    {"CssScanRules", {"css-scan", "rules", "{dir}/rules.css", "700"}, "", 0,
     R"({"layers":["top"],"rules":[{"selector":"span","specificity":[0,0,1],"error":null,)"
     "\"conditions\":[{\"kind\":\"media\",\"query\":\"(min-width: 600px)\"},{\"kind\":\"layer\","
     R"("name":"top"}],"verdict":{"kind":"applies","layer":"top",)"
     "\"media\":\"(min-width: 600px)\"},\"declarations\":[{\"name\":\"color\",\"value\":\"red\","
     R"("span":[56,77],"line":1,"important":true,"index":0}]},{"selector":":bogus",)"
     R"("specificity":null,"error":"unsupported pseudo-class `:bogus`",)"
     "\"conditions\":[{\"kind\":\"media\",\"query\":\"(min-width: 600px)\"},{\"kind\":\"layer\","
     R"("name":"top"}],"verdict":{"kind":"applies","layer":"top",)"
     "\"media\":\"(min-width: 600px)\"},\"declarations\":[{\"name\":\"color\",\"value\":\"red\","
     R"("span":[56,77],"line":1,"important":true,"index":0}]}]})"},
    {"CssScanRulesBadWidth", {"css-scan", "rules", "{dir}/rules.css", "wide"}, "", 2,
     R"(nolda-inspect css-scan rules: WIDTH must be a whole number, not "wide")"},
    // The project model.
    {"ProjectWrite", {"project", "write", "{dir}/project", "pages/a.html", "{dir}/text.txt"}, "", 0,
     R"({"path":"pages/a.html","bytes":11,"mode":"0600","replacedLink":false,"link":false,)"
     R"("temporaries":[]})"},
    {"ProjectWriteReplacesALink",
     {"project", "write", "{dir}/project", "pages/linked.html", "-"}, "{dir}/text.txt", 0,
     R"({"path":"pages/linked.html","bytes":11,"mode":"0644","replacedLink":true,"link":false,)"
     R"("temporaries":[]})"},
    {"ProjectWriteWithoutFolder",
     {"project", "write", "{dir}/project", "missing/a.html", "{dir}/text.txt"}, "", 1,
     "missing/a.html: No such file or directory"},
    {"ProjectThemeHash", {"project", "theme-hash", "{dir}/project"}, "", 0,
     R"({"theme":"theme.css","present":true,)"
     R"("hash":"2984520b4b01b4e9c98925368fcc7d8b20d136a3f32105cfe1d57a95ebafb978"})"},
    {"ProjectThemeHashLinkedTheme", {"project", "theme-hash", "{dir}/linked-theme"}, "", 1,
     "theme path is a symlink: theme.css"},
    {"ProjectConfig", {"project", "config", "{dir}/project"}, "", 0,
     R"({"pages":"pages/**/*.html","components":"design-systems/*/components/*.html",)"
     R"("animations":"animations/**/*.html","scenes":"scenes/**/*.html",)"
     R"("publications":"publications/**/*.html","vectors":"vectors/**/*.svg",)"
     R"("theme":"theme.css","assets":"media","roots":{"pages":"pages",)"
     R"("components":"design-systems","animations":"animations","scenes":"scenes",)"
     R"("publications":"publications","vectors":"vectors","animationScripts":"animations"},)"
     R"("spaces":{"kindFolders":["animations","pages","publications","scenes","vectors"],)"
     R"("assetsFolder":"media"},"breakpoints":{"wide":1200},"retiredDesigns":false,)"
     R"("breakpointsGiven":true})"},
    {"ProjectConfigBroken", {"project", "config", "{dir}/broken"}, "", 1,
     "nolda.config.json is not valid: assets must be a folder inside the project,"
     R"( such as "assets" (got "/media"))"},
    {"ProjectFormatting", {"project", "formatting", "{dir}/project"}, "", 0,
     R"({"indent":"tab","quotes":"double"})"},
    {"ProjectFormattingBroken", {"project", "formatting", "{dir}/broken"}, "", 1,
     R"(nolda.config.json is not valid: unknown indent "two": expected a number of spaces or )"
     R"("tab" at line 1 column 31)"},
    {"ProjectGlob",
     {"project", "glob", "p/*.html", "--literal-separator", "p/a.html", "p/b/c.html"}, "", 0,
     R"({"pattern":"p/*.html","literalSeparator":true,"matches":[{"path":"p/a.html",)"
     R"("match":true},{"path":"p/b/c.html","match":false}]})"},
    {"ProjectGlobUnclosedClass", {"project", "glob", "pages/[a", "pages/a"}, "", 1,
     "error parsing glob 'pages/[a': unclosed character class; missing ']'"},
    {"ProjectAllowsName",
     {"project", "allows-name", "{dir}/project", "Marketing", "media", "CON", " x"}, "", 0,
     R"({"allowed":{"Marketing":true,"media":false,"CON":false," x":false}})"},
    {"ProjectAllowsNameBrokenConfig",
     {"project", "allows-name", "{dir}/broken", "Marketing"}, "", 1,
     "nolda.config.json is not valid: assets must be a folder inside the project,"
     R"( such as "assets" (got "/media"))"},
    {"ProjectLocate",
     {"project", "locate", "{dir}/project", "Marketing/pages/a.html", "media/pages/a.html"}, "", 0,
     R"({"located":[{"path":"Marketing/pages/a.html","space":"Marketing",)"
     R"("inner":"pages/a.html"},{"path":"media/pages/a.html","space":"",)"
     R"("inner":"media/pages/a.html"}]})"},
    {"ProjectLocateBrokenConfig", {"project", "locate", "{dir}/broken", "pages/a.html"}, "", 1,
     "nolda.config.json is not valid: assets must be a folder inside the project,"
     R"( such as "assets" (got "/media"))"},
    {"ProjectHistoryLabel", {"project", "history-label", "  Move\tthe box\r\nand more"}, "", 0,
     R"({"label":"Movethe box"})"},
    {"ProjectHistoryLabelTwoArguments", {"project", "history-label", "a", "b"}, "", 2,
     "nolda-inspect project history-label: usage: nolda-inspect project history-label WORDS"},
    {"ProjectOpenPage", {"project", "open-page", "{dir}/page.html"}, "", 0,
     R"({"verdict":"clean","editable":true,"bytes":47,"nodeIds":1,"limits":{"bytes":2097152,)"
     R"("nodeIds":5000},"diagnostics":[],"utf8":null})"},
    {"ProjectOpenPageTooLarge", {"project", "open-page", "{dir}/large.html"}, "", 0,
     R"({"verdict":"clean","editable":false,"bytes":2097153,"nodeIds":0,)"
     R"("limits":{"bytes":2097152,"nodeIds":5000},"diagnostics":[],"utf8":null})"},
    {"ProjectOpenPageTooManyIds", {"project", "open-page", "{dir}/many-ids.html"}, "", 0,
     R"({"verdict":"clean","editable":false,"bytes":165033,"nodeIds":5001,)"
     R"("limits":{"bytes":2097152,"nodeIds":5000},"diagnostics":[],"utf8":null})"},
    {"ProjectOpenPageNotText", {"project", "open-page", "{dir}/binary.html"}, "", 0,
     R"({"verdict":"not-text","editable":false,"bytes":8,"nodeIds":null,)"
     R"("limits":{"bytes":2097152,"nodeIds":5000},"diagnostics":[],"utf8":{"validUpTo":3,)"
     R"("errorLength":1}})"},
    {"ProjectOpenPageFolder", {"project", "open-page", "{dir}/folder"}, "", 2,
     "nolda-inspect project open-page: {dir}/folder: Is a directory"},
};
// clang-format on

class Inspect : public testing::TestWithParam<Case> {};

TEST_P(Inspect, PrintsWhatItShould) {
  const Case& c = GetParam();
  TempFolder t;
  make_fixture(t);
  const std::string dir = t.path().string();
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(expand(a, dir));
  const TempFolder outputs;
  const Ran ran = run_tool(outputs, args, expand(c.stdin_path, dir));
  ASSERT_TRUE(ran.finished) << "did not start, or ran past its one-minute deadline";
  const std::string expect = expand(c.expect, dir) + "\n";
  EXPECT_EQ(ran.out, c.status == 0 ? expect : "");
  EXPECT_EQ(ran.err, c.status == 0 ? "" : expect);
  EXPECT_EQ(ran.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, Inspect, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
