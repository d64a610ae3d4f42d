#include "nolda/comments/comments.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

#include "nolda/json/write.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::comments {
namespace {

using test_support::TempFolder;

// The reader's sentence for `text`, or "(read)".
std::string failure_of(std::string_view text) {
  auto document = parse_document(text);
  return document ? "(read)" : document.error().to_string();
}

std::string compact(const json::Value& v) { return json::to_compact(v).value(); }

TEST(Comments, FileNames) {
  const std::filesystem::path root = "/p";
  EXPECT_EQ(comments_dir(root), std::filesystem::path("/p/.nolda/comments"));
  const struct {
    std::string_view page;
    std::string_view name;
  } cases[] = {
      {"pages/about.html", "pages__about.html.json"},
      {"animations/intro.html", "animations__intro.html.json"},
      {"index.html", "index.html.json"},
      // Nothing but "/" is touched, and nothing is checked.
      {"../a b/ü.html", "..__a b__ü.html.json"},
      {"", ".json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(document_name(c.page), c.name);
    EXPECT_EQ(document_path(root, c.page), root / ".nolda" / "comments" / c.name);
  }
  // A "/" and a "__" give the same name, so these two pages share one document.
  EXPECT_EQ(document_name("pages/a/b.html"), document_name("pages/a__b.html"));
  EXPECT_EQ(document_name("pages/a/b.html"), "pages__a__b.html.json");

  const std::pair<std::string_view, std::string_view> stems[] = {
      {"pages__home.html", "pages/home.html"},
      {"a___b", "a/_b"},
      {"a____b", "a//b"},
      {"_a_", "_a_"},
      {"", ""},
  };
  for (const auto& [stem, page] : stems) {
    SCOPED_TRACE(stem);
    EXPECT_EQ(page_of_stem(stem), page);
  }
}

TEST(Comments, ReadsEveryRecord) {
  auto document = parse_document(R"({
  "version": 7,
  "threads": {
    "t1": {
      "anchor": {
        "nodeId": "n1",
        "fx": 0.25,
        "fy": 1,
        "fallback": {"x": -3, "y": 2147483647},
        "time": 1.5,
        "node": {
          "tag": "div",
          "label": "Hero",
          "path": ["r", "n1"],
          "rect": {"x": 1, "y": 2.5, "width": 30, "height": 40},
          "note": "dropped"
        },
        "note": "dropped"
      },
      "createdAt": "2026-01-02T03:04:05Z",
      "read_by_agent": true,
      "resolved": true,
      "messages": {
        "m1": {
          "at": "2026-01-02T03:04:05Z",
          "author": {"kind": "human", "name": "Ann", "email": "a@x", "note": "dropped"},
          "body": "Move it\nleft",
          "attachments": ["attachments/a.png"],
          "drawing": "drawings/m1.json",
          "remote": "r1",
          "zeta": [1, {"b": 2, "a": 3}],
          "alpha": null
        }
      },
      "link": {"id": "L", "thread": "T", "note": "dropped"},
      "whole": true,
      "note": {"kept": true}
    }
  },
  "extra": "kept"
})");
  ASSERT_TRUE(document.has_value()) << document.error().to_string();
  EXPECT_EQ(document->version, 7u);
  ASSERT_EQ(document->threads.size(), 1u);
  const CommentThread& thread = document->threads.at("t1");
  const CommentAnchor anchor{
      "n1", 0.25,
      1.0,  {-3, 2147483647},
      1.5,  AnchorNode{"div", "Hero", {"r", "n1"}, AnchorRect{1, 2.5, 30, 40}}};
  EXPECT_EQ(thread.anchor, anchor);
  EXPECT_EQ(thread.created_at, "2026-01-02T03:04:05Z");
  EXPECT_TRUE(thread.read_by_agent);
  EXPECT_TRUE(thread.resolved);
  EXPECT_EQ(thread.link, (ThreadLink{"L", "T"}));
  EXPECT_TRUE(thread.whole);
  ASSERT_EQ(thread.rest.size(), 1u);
  EXPECT_EQ(compact(thread.rest.at("note")), R"({"kept":true})");

  const CommentMessage& message = thread.messages.at("m1");
  EXPECT_EQ(message.at, "2026-01-02T03:04:05Z");
  EXPECT_EQ(message.author,
            (CommentAuthor{AuthorKind::Human, "Ann", "a@x", std::nullopt, std::nullopt}));
  EXPECT_EQ(message.body, "Move it\nleft");
  EXPECT_EQ(message.attachments, std::vector<std::string>{"attachments/a.png"});
  EXPECT_EQ(message.drawing, "drawings/m1.json");
  EXPECT_EQ(message.remote, "r1");
  // Kept keys come in byte order, and a kept value keeps its own key order.
  ASSERT_EQ(message.rest.size(), 2u);
  EXPECT_EQ(message.rest.begin()->first, "alpha");
  EXPECT_EQ(compact(message.rest.at("zeta")), R"([1,{"b":2,"a":3}])");
  EXPECT_EQ(compact(json::to_value(message)),
            R"({"at":"2026-01-02T03:04:05Z","author":{"kind":"human","name":"Ann","email":"a@x"},)"
            R"("body":"Move it\nleft","attachments":["attachments/a.png"],)"
            R"("drawing":"drawings/m1.json","remote":"r1","alpha":null,"zeta":[1,{"b":2,"a":3}]})");

  ASSERT_EQ(document->rest.size(), 1u);
  EXPECT_EQ(compact(document->rest.at("extra")), R"("kept")");
}

TEST(Comments, AbsentAndNullKeysTakeTheirDefaults) {
  auto document = parse_document(
      R"({"version":0,"threads":{"t":{"anchor":{"nodeId":null,"fx":0,"fy":0,"fallback":{"x":0,"y":0},)"
      R"("time":null,"node":{"tag":"p","label":null,"rect":null}},"createdAt":"c","link":null,)"
      R"("messages":{"m":{"at":"a","author":{"kind":"agent","name":"Bot","email":null},)"
      R"("body":"","drawing":null,"remote":null}}}}})");
  ASSERT_TRUE(document.has_value()) << document.error().to_string();
  EXPECT_EQ(document->version, 0u);
  const CommentThread& thread = document->threads.at("t");
  EXPECT_EQ(thread.anchor.node_id, std::nullopt);
  EXPECT_EQ(thread.anchor.time, std::nullopt);
  EXPECT_EQ(thread.anchor.node, (AnchorNode{"p", std::nullopt, {}, std::nullopt}));
  EXPECT_FALSE(thread.read_by_agent);
  EXPECT_FALSE(thread.resolved);
  EXPECT_FALSE(thread.whole);
  EXPECT_EQ(thread.link, std::nullopt);
  EXPECT_TRUE(thread.rest.empty());
  const CommentMessage& message = thread.messages.at("m");
  EXPECT_EQ(message.author, (CommentAuthor{AuthorKind::Agent, "Bot", {}, {}, {}}));
  EXPECT_TRUE(message.attachments.empty());
  EXPECT_EQ(message.drawing, std::nullopt);
  EXPECT_EQ(message.remote, std::nullopt);

  // A thread without messages, a document without threads.
  auto bare = parse_document(
      R"({"version":1,"threads":{"t":{"anchor":{"fx":0,"fy":0,"fallback":{"x":0,"y":0}},)"
      R"("createdAt":"c"}}})");
  ASSERT_TRUE(bare.has_value()) << bare.error().to_string();
  EXPECT_TRUE(bare->threads.at("t").messages.empty());
  EXPECT_EQ(bare->threads.at("t").anchor.node_id, std::nullopt);
  EXPECT_EQ(parse_document(R"( {"version":4294967295} )").value(),
            (CommentDocument{4294967295u, {}, {}}));

  // The smaller records also read from an array of all their values in order; the
  // document, a thread and a message only from an object.
  auto arrays = parse_document(
      R"({"version":1,"threads":{"t":{"anchor":[null,0.5,1,[1,-2],null,["p",null,[],null]],)"
      R"("createdAt":"c","link":["L","T"]}}})");
  ASSERT_TRUE(arrays.has_value()) << arrays.error().to_string();
  EXPECT_EQ(arrays->threads.at("t").anchor,
            (CommentAnchor{std::nullopt, 0.5, 1, {1, -2}, std::nullopt, AnchorNode{"p"}}));
  EXPECT_EQ(arrays->threads.at("t").link, (ThreadLink{"L", "T"}));
}

TEST(Comments, RepeatedIdsAndKeptKeysTakeTheLaterEntry) {
  const std::string anchor = R"("anchor":{"fx":0,"fy":0,"fallback":{"x":0,"y":0}})";
  auto document = parse_document(
      R"({"version":1,"x":1,"threads":{"b":{)" + anchor + R"(,"createdAt":"first"},"a":{)" +
      anchor + R"(,"createdAt":"a"},"B":{)" + anchor + R"(,"createdAt":"B"},"b":{)" + anchor +
      R"(,"createdAt":"second","n":1,"n":2}},"x":2})");
  ASSERT_TRUE(document.has_value()) << document.error().to_string();
  std::vector<std::string> ids;
  for (const auto& [id, thread] : document->threads) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"B", "a", "b"}));
  EXPECT_EQ(document->threads.at("b").created_at, "second");
  EXPECT_EQ(compact(document->threads.at("b").rest.at("n")), "2");
  EXPECT_EQ(compact(document->rest.at("x")), "2");
}

TEST(Comments, AuthorKindsByNameOrAsAUnitObject) {
  const std::pair<std::string_view, AuthorKind> kinds[] = {
      {R"("human")", AuthorKind::Human},
      {R"("agent")", AuthorKind::Agent},
      {R"({"agent":null})", AuthorKind::Agent},
      {R"({ "human" : null })", AuthorKind::Human},
  };
  for (const auto& [wire, kind] : kinds) {
    SCOPED_TRACE(wire);
    auto author =
        json::from_text<CommentAuthor>(R"({"name":"n","kind":)" + std::string(wire) + "}");
    ASSERT_TRUE(author.has_value()) << author.error().to_string();
    EXPECT_EQ(author->kind, kind);
  }
  EXPECT_EQ(to_wire(AuthorKind::Human), std::string_view("human"));
  EXPECT_EQ(to_wire(AuthorKind::Agent), std::string_view("agent"));
}

TEST(Comments, MalformedDocumentsGiveTheReadersSentence) {
  const std::string anchor = R"("anchor":{"fx":0,"fy":0,"fallback":{"x":0,"y":0}})";
  const std::string thread_head = R"({"version":1,"threads":{"t":{)" + anchor;
  const std::string author_head =
      thread_head + R"(,"createdAt":"c","messages":{"m":{"at":"a","body":"b","author":)";
  const struct {
    std::string text;
    std::string_view sentence;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n\t\r\n ", "EOF while parsing a value at line 3 column 1"},
      {"{}", "missing field `version` at line 1 column 2"},
      {R"({"threads":{}})", "missing field `version` at line 1 column 14"},
      {R"({"version":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 13"},
      {R"({"version":1.5})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 14"},
      {R"({"version":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 21"},
      {R"({"version":"1"})", "invalid type: string \"1\", expected u32 at line 1 column 14"},
      {R"({"version":null})", "invalid type: null, expected u32 at line 1 column 15"},
      {R"({"version":1,"version":1})", "duplicate field `version` at line 1 column 22"},
      {R"({"version":1,"threads":{},"threads":{}})",
       "duplicate field `threads` at line 1 column 35"},
      {R"({"version":1} x)", "trailing characters at line 1 column 15"},
      {R"([1])", "invalid type: sequence, expected struct CommentDocument at line 1 column 0"},
      {R"({"version":1,"threads":[]})",
       "invalid type: sequence, expected a map at line 1 column 23"},
      {R"({"version":1,"threads":{"t":[]}})",
       "invalid type: sequence, expected struct CommentThread at line 1 column 28"},
      {R"({"version":1,"threads":{"t":{}}})", "missing field `anchor` at line 1 column 30"},
      {thread_head + R"(,"anchor":{}}}})", "duplicate field `anchor` at line 1 column 87"},
      {thread_head + R"(,"createdAt":"c","resolved":null}}})",
       "invalid type: null, expected a boolean at line 1 column 110"},
      {thread_head + R"(,"createdAt":"c","whole":"yes"}}})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 108"},
      {thread_head + R"(,"createdAt":"c","messages":{"m":"hi"}}}})",
       "invalid type: string \"hi\", expected struct CommentMessage at line 1 column 115"},
      {R"({"version":1,"threads":{"t":{"createdAt":"c","anchor":{"fx":0,"fy":0,)"
       R"("fallback":{"x":1.5,"y":0}}}}})",
       "invalid type: floating point `1.5`, expected i32 at line 1 column 88"},
      {R"({"version":1,"threads":{"t":{"createdAt":"c","anchor":{"fx":0,"fy":0,)"
       R"("fallback":{"x":0,"y":2147483648}}}}})",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 101"},
      {R"({"version":1,"threads":{"t":{"createdAt":"c","anchor":{"fx":0,"fy":0,)"
       R"("fallback":{"x":0}}}}})",
       "missing field `y` at line 1 column 87"},
      {R"({"version":1,"threads":{"t":{"createdAt":"c","anchor":{"nodeId":5,"fx":0}}}})",
       "invalid type: integer `5`, expected a string at line 1 column 65"},
      {author_head + R"({"kind":"robot","name":"R"}}}}}})",
       "unknown variant `robot`, expected `human` or `agent` at line 1 column 156"},
      {author_head + R"({"kind":{"robot":null},"name":"R"}}}}}})",
       "unknown variant `robot`, expected `human` or `agent` at line 1 column 157"},
      {author_head + R"({"kind":"agent"}}}}}})", "missing field `name` at line 1 column 157"},
      {author_head + R"({"kind":"agent","name":"n","note":1,"name":"m"}}}}}})",
       "duplicate field `name` at line 1 column 183"},
      // Deep nesting in a kept value is refused like anywhere else.
      {R"({"version":1,"deep":)" + std::string(200, '['),
       "recursion limit exceeded at line 1 column 147"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(failure_of(c.text), c.sentence);
  }
}

// A project folder with the comments folder made or not.
struct Situation {
  std::string_view name;
  std::function<void(const TempFolder&)> make;
  std::string_view error;  // after "could not read {path}: "; empty: a new document
};

TEST(Comments, ReadPageFromTheFile) {
  TempFolder project;
  const auto doc = [&](std::string_view page) { return document_path(project.path(), page); };
  // No folder yet, then no file: a new document.
  EXPECT_EQ(read_page(project.path(), "pages/a.html").value(), CommentDocument{});
  project.make_folder(".nolda/comments");
  EXPECT_EQ(read_page(project.path(), "pages/a.html").value(), CommentDocument{});

  project.make_file(".nolda/comments/pages__a__b.html.json",
                    R"({"version":3,"threads":{},"x":[1]})");
  for (const std::string_view page : {"pages/a/b.html", "pages/a__b.html"}) {
    SCOPED_TRACE(page);
    auto document = read_page(project.path(), page);
    ASSERT_TRUE(document.has_value()) << document.error().to_string();
    EXPECT_EQ(document->version, 3u);
    EXPECT_EQ(compact(document->rest.at("x")), "[1]");
  }

  project.make_file(".nolda/comments/pages__bad.html.json", "{}");
  auto bad = read_page(project.path(), "pages/bad.html");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), (CommentsError{Malformed{doc("pages/bad.html"),
                                                  "missing field `version` at line 1 column 2"}}));
  EXPECT_EQ(bad.error().to_string(),
            doc("pages/bad.html").string() +
                " exists but could not be read as a comment document (missing field `version` "
                "at line 1 column 2); fix or remove it — nothing was overwritten");
  project.make_file(".nolda/comments/pages__empty.html.json", "");
  EXPECT_EQ(std::get<Malformed>(read_page(project.path(), "pages/empty.html").error().kind).reason,
            "EOF while parsing a value at line 1 column 0");
}

TEST(Comments, ReadPageRefusesWhatIsNotAPlainFile) {
  const Situation situations[] = {
      {"comments folder is a file",
       [](const TempFolder& p) { p.make_file(".nolda/comments", "x"); }, "Not a directory"},
      {"link at the document",
       [](const TempFolder& p) {
         p.make_file("elsewhere.json", R"({"version":1})");
         p.make_link(".nolda/comments/pages__a.html.json", "../../elsewhere.json");
       },
       "Too many levels of symbolic links"},
      {"link at the comments folder",
       [](const TempFolder& p) {
         p.make_file("real/pages__a.html.json", R"({"version":1})");
         p.make_link(".nolda/comments", "../real");
       },
       "Too many levels of symbolic links"},
      {"link at .nolda",
       [](const TempFolder& p) {
         p.make_file("real/comments/pages__a.html.json", R"({"version":1})");
         p.make_link(".nolda", "real");
       },
       "Too many levels of symbolic links"},
      {"dangling link at the document",
       [](const TempFolder& p) { p.make_link(".nolda/comments/pages__a.html.json", "gone"); },
       "Too many levels of symbolic links"},
      {"folder at the document",
       [](const TempFolder& p) { p.make_folder(".nolda/comments/pages__a.html.json"); },
       "Is a directory"},
      {"FIFO at the document",
       [](const TempFolder& p) {
         p.make_folder(".nolda/comments");
         ASSERT_EQ(::mkfifo((p / ".nolda/comments/pages__a.html.json").c_str(), 0644), 0);
       },
       "not a regular file"},
  };
  for (const auto& s : situations) {
    SCOPED_TRACE(s.name);
    TempFolder project;
    s.make(project);
    auto document = read_page(project.path(), "pages/a.html");
    ASSERT_FALSE(document.has_value());
    EXPECT_EQ(document.error(),
              (CommentsError{Io{"could not read " +
                                document_path(project.path(), "pages/a.html").string() + ": " +
                                std::string(s.error)}}));
  }
}

TEST(Comments, ErrorSentences) {
  EXPECT_EQ((CommentsError{Io{"could not read x: y"}}).to_string(), "could not read x: y");
  EXPECT_EQ((CommentsError{Refused{"no thread t on p"}}).to_string(), "no thread t on p");
  EXPECT_EQ(fmt::format("{}", CommentsError{Malformed{"/p/d.json", "r at line 1 column 0"}}),
            "/p/d.json exists but could not be read as a comment document (r at line 1 column "
            "0); fix or remove it — nothing was overwritten");
}

}  // namespace
}  // namespace nolda::comments
