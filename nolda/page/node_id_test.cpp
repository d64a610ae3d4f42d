#include "nolda/page/node_id.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolda::page::node_id {
namespace {

// A source that hands out one fixed text and counts how often it was asked.
class FixedIdSource final : public page::id_source::NodeIdSource {
 public:
  explicit FixedIdSource(std::string id) : id_(std::move(id)) {}
  std::string next_id() const override {
    ++draws;
    return id_;
  }
  std::string debug_description() const override { return "FixedIdSource"; }
  mutable int draws = 0;

 private:
  std::string id_;
};

tree::page::Page read(std::string_view source) {
  auto outcome = tree::page::Page::parse(source);
  EXPECT_TRUE(outcome.value.has_value());
  return std::move(*outcome.value);
}

std::string message(const NodeIdError& e) { return e.to_string(); }

// A backfill drawing its ids from a seeded source, written with the default double quote.
Result<Adoption, NodeIdError> seeded_backfill(const tree::page::Page& page,
                                              std::uint64_t seed = 7) {
  return backfill(page::id_source::SeededIdSource(seed), tree::Quote::Double, page);
}

TEST(NodeIdTest, EncodeTakesFiveBitsPerCharacterLowestFirst) {
  struct Case {
    std::uint64_t value;
    const char* id;
  };
  const std::vector<Case> cases = {
      {0, "aaaaaaaaaa"},
      {1, "baaaaaaaaa"},
      {31, "7aaaaaaaaa"},
      {32, "abaaaaaaaa"},
      {std::uint64_t{1} << 49, "aaaaaaaaaq"},
      {std::uint64_t{1} << 50, "aaaaaaaaaa"},
      {(std::uint64_t{1} << 50) - 1, "7777777777"},
      {~std::uint64_t{0}, "7777777777"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(encode(c.value), c.id);
    EXPECT_TRUE(validate(encode(c.value)).has_value());
  }
}

TEST(NodeIdTest, ValidateGivesTheFirstReason) {
  struct Case {
    std::string candidate;
    const char* reason;  // empty when valid
  };
  const std::vector<Case> cases = {
      {"abcdefghij", ""},
      {"z234567abc", ""},
      {"abcdefghi", "an id is 10 characters, this is 9"},
      {"", "an id is 10 characters, this is 0"},
      {"abcdefghijk", "an id is 10 characters, this is 11"},
      {"abcdefghi1", "'1' is not in the base32 alphabet"},
      {"Abcdefghij", "'A' is not in the base32 alphabet"},
      {"abcd'fghij", "'\\'' is not in the base32 alphabet"},
      {"abcd\\fghij", "'\\\\' is not in the base32 alphabet"},
      {"abcd\nfghij", "'\\n' is not in the base32 alphabet"},
      {std::string("abcd\0fghij", 10), "'\\0' is not in the base32 alphabet"},
      {"abcd\x1b"
       "fghij",
       "'\\u{1b}' is not in the base32 alphabet"},
      // Ten two-byte characters: twenty bytes but ten characters, so the alphabet fails.
      {"éééééééééé", "'é' is not in the base32 alphabet"},
      // Length is counted in characters and checked first.
      {"ééé", "an id is 10 characters, this is 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.candidate);
    const auto result = validate(c.candidate);
    if (std::string_view(c.reason).empty()) {
      EXPECT_TRUE(result.has_value());
      continue;
    }
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), (NodeIdError{NotAnId{c.candidate, c.reason}}));
  }
}

TEST(NodeIdTest, ErrorsDisplayAsTheirSentences) {
  struct Case {
    NodeIdError error;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{BackfillRefused{}},
       "backfill refused: the page did not parse cleanly, so its spans cannot be trusted"},
      {{RepeatedAttribute{Span{12, 37}}},
       "12..37: `data-node-id` is set more than once on one element; which one wins is "
       "undefined"},
      {{NotAnId{"AB\"c\\d\te", "an id is 10 characters, this is 8"}},
       "the id source produced \"AB\\\"c\\\\d\\te\", which is not a node id: an id is 10 "
       "characters, this is 8"},
      {{SourceExhausted{32}},
       "the id source produced only ids the file already uses, 32 times running; it is broken "
       "rather than unlucky"},
      {{KeeperMissing{"abcdefghij", "div \"hero\""}},
       "prior knowledge named \"div \\\"hero\\\"\" as the keeper of `abcdefghij`, which does not "
       "carry it"},
      {{EditsFailed{text::edit::ApplyError{text::edit::Overlap{Span{1, 4}, Span{2, 3}}}}},
       "the declared edits could not be applied: edits 1..4 and 2..3 overlap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(message(c.error), c.text);
    EXPECT_EQ(fmt::format("{}", c.error), c.text);
  }
}

TEST(NodeIdTest, MintAddsAFreshIdToTheSet) {
  const page::id_source::SeededIdSource source(42);
  IdSet used = {"r4n6wlrobs"};
  const auto first = mint(source, used);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, "7e2mhc5jns");
  // The next draw is already in use, so the one after it is taken.
  const auto second = mint(source, used);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, "mm3jcgm74d");
  EXPECT_EQ(used, (IdSet{"r4n6wlrobs", "7e2mhc5jns", "mm3jcgm74d"}));
}

TEST(NodeIdTest, MintCallsASourceThatRepeatsItselfBrokenAfterThirtyTwoDraws) {
  const FixedIdSource source("abcdefghij");
  IdSet used;
  ASSERT_EQ(mint(source, used), (Result<std::string, NodeIdError>("abcdefghij")));
  EXPECT_EQ(source.draws, 1);
  const auto again = mint(source, used);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), (NodeIdError{SourceExhausted{32}}));
  EXPECT_EQ(source.draws, 1 + 32);
}

TEST(NodeIdTest, MintStopsAtTheFirstInvalidDraw) {
  const FixedIdSource source("ABCDEFGHIJ");
  IdSet used;
  const auto result = mint(source, used);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(message(result.error()),
            "the id source produced \"ABCDEFGHIJ\", which is not a node id: 'A' is not in the "
            "base32 alphabet");
  EXPECT_EQ(source.draws, 1);
  EXPECT_TRUE(used.empty());
}

TEST(NodeIdTest, IdentitiesReadTheFirstNonBlankValueOfEachElement) {
  const std::string_view src =
      R"(<div data-node-id="aaaaaaaaaa"><p DATA-NODE-ID=' bbbbbbbbbb '>x</p>)"
      R"(<span data-node-id="">a</span><i data-node-id>b</i><b data-node-id="  ">c</b>)"
      R"(<em data-node-id=cccccccccc>d</em></div>)";
  const tree::page::Page page = read(src);
  const auto found = identities(page);
  ASSERT_TRUE(found.has_value());
  ASSERT_EQ(found->size(), 3u);
  const std::vector<std::string> ids = {"aaaaaaaaaa", " bbbbbbbbbb ", "cccccccccc"};
  const std::vector<std::string> tags = {"div", "p", "em"};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(i);
    const Identity& identity = (*found)[i];
    EXPECT_EQ(identity.id, ids[i]);
    EXPECT_EQ(identity.node.name(), tags[i]);
    EXPECT_EQ(page.text(identity.span), ids[i]);
  }
  EXPECT_EQ((*found)[0].span, (Span{19, 29}));
}

TEST(NodeIdTest, RepeatedIdAttributeIsRefusedByIdentitiesAndMintButBackfillRefusesEarlier) {
  const std::string_view src =
      R"(<div data-node-id="aaaaaaaaaa" data-node-id="bbbbbbbbbb">x</div>)";
  //   0123456789012345678901234567890123456789...
  const tree::page::Page page = read(src);
  const NodeIdError repeated{RepeatedAttribute{Span{31, 56}}};
  const auto found = identities(page);
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error(), repeated);
  EXPECT_EQ(page.text(Span{31, 56}), R"(data-node-id="bbbbbbbbbb")");

  const page::id_source::SeededIdSource source(1);
  const auto minted = mint_for(source, page);
  ASSERT_FALSE(minted.has_value());
  EXPECT_EQ(minted.error(), repeated);

  EXPECT_FALSE(page.clean);
  const auto adopted = seeded_backfill(page);
  ASSERT_FALSE(adopted.has_value());
  EXPECT_EQ(adopted.error(), (NodeIdError{BackfillRefused{}}));
}

TEST(NodeIdTest, MintForAvoidsTheIdsOfThePageEvenWhenItIsUnclean) {
  // The unclosed div makes the page unclean; minting still works on what it carries.
  const tree::page::Page page = read(R"(<div data-node-id="7e2mhc5jns"><p>)");
  EXPECT_FALSE(page.clean);
  const page::id_source::SeededIdSource source(42);  // first draw 7e2mhc5jns, then r4n6wlrobs
  const auto minted = mint_for(source, page);
  ASSERT_TRUE(minted.has_value());
  EXPECT_EQ(*minted, "r4n6wlrobs");
}

TEST(NodeIdTest, LayerTreeKeepsInlineTextOutOfTextBlocks) {
  struct Case {
    const char* source;
    std::vector<std::string> with_ids;  // tags of the elements given an id, in order
  };
  const std::vector<Case> cases = {
      {"<p>Some <span>text</span></p>", {"p"}},
      {"<div><span>x</span></div>", {"div", "span"}},
      {"<li><a><strong>x</strong></a></li>", {"li"}},
      {"<p>a<br>b</p>", {"p"}},
      {"<div>a<br>b</div>", {"div"}},
      {"<span>top</span>", {"span"}},
      {"<em><code>x</code></em>", {"em", "code"}},
      {"<h3><u>a</u><img src=a.png></h3>", {"h3", "img"}},
      {"<td><div><a>x</a></div></td>", {"td", "div", "a"}},
      {"<figcaption><em>x</em></figcaption><section><em>y</em></section>",
       {"figcaption", "section", "em"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const tree::page::Page page = read(c.source);
    ASSERT_TRUE(page.clean);
    const auto adopted = seeded_backfill(page);
    ASSERT_TRUE(adopted.has_value()) << message(adopted.error());
    std::vector<std::string> tags;
    for (const Minted& m : adopted->minted) tags.emplace_back(page.document.nodes[m.node].name);
    EXPECT_EQ(tags, c.with_ids);
  }
}

TEST(NodeIdTest, WouldShowWithoutAParentOrUnderTheDocumentNode) {
  EXPECT_TRUE(would_show_in_layer_tree("span", nullptr, 0));
  EXPECT_FALSE(would_show_in_layer_tree("br", nullptr, 0));
  EXPECT_TRUE(would_show_in_layer_tree("section", nullptr, 0));
  const tree::page::Page page = read("<p><a>x</a></p>");
  EXPECT_TRUE(would_show_in_layer_tree("em", &page.document, 0));   // the document node
  EXPECT_FALSE(would_show_in_layer_tree("em", &page.document, 1));  // the p
  EXPECT_FALSE(would_show_in_layer_tree("em", &page.document, 2));  // the a inside the p
  EXPECT_TRUE(would_show_in_layer_tree("div", &page.document, 1));
}

TEST(NodeIdTest, WriteIdentityPlacesTheIdWhereTheTagAllows) {
  struct Case {
    const char* source;
    std::optional<tree::Quote> preferred;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {R"(<div>x</div>)", tree::Quote::Double, R"(<div data-node-id="ID">x</div>)"},
      {R"(<div>x</div>)", tree::Quote::Single, R"(<div data-node-id='ID'>x</div>)"},
      {R"(<div>x</div>)", std::nullopt, R"(<div data-node-id=ID>x</div>)"},
      {R"(<div class=a title='b'>x</div>)", tree::Quote::Double,
       R"(<div class=a title='b' data-node-id='ID'>x</div>)"},
      {R"(<div data-node-id="">x</div>)", tree::Quote::Double, R"(<div data-node-id="ID">x</div>)"},
      {R"(<div data-node-id=''>x</div>)", tree::Quote::Double, R"(<div data-node-id='ID'>x</div>)"},
      {R"(<div data-node-id>x</div>)", tree::Quote::Double, R"(<div data-node-id="ID">x</div>)"},
      // The bytes after the name through the `=` give way; the space after it stays.
      {R"(<div data-node-id= >x</div>)", tree::Quote::Double, R"(<div data-node-id="ID" >x</div>)"},
      {R"(<div Data-Node-Id="old" data-x="1">x</div>)", tree::Quote::Double,
       R"(<div Data-Node-Id="ID" data-x="1">x</div>)"},
      {R"(<img src='a.png'/>)", tree::Quote::Double, R"(<img src='a.png' data-node-id='ID'/>)"},
      {R"(<img src='a.png' />)", tree::Quote::Double, R"(<img src='a.png'  data-node-id='ID'/>)"},
      {R"(<div/>)", tree::Quote::Double, R"(<div data-node-id="ID"/>)"},
      {R"(<br/>)", tree::Quote::Double, R"(<br data-node-id="ID"/>)"},
      // The slash belongs to the unquoted value: `src` must stay "x/".
      {R"(<img src=x/>)", tree::Quote::Double, R"(<img src=x/ data-node-id="ID">)"},
      {R"(<img src=x/ />)", tree::Quote::Double, R"(<img src=x/  data-node-id="ID"/>)"},
      {R"(<img alt="a/>b">)", tree::Quote::Single, R"(<img alt="a/>b" data-node-id="ID">)"},
      {"<div\n  class=\"a\"\n>x</div>", tree::Quote::Double,
       "<div\n  class=\"a\"\n data-node-id=\"ID\">x</div>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const tree::page::Page page = read(c.source);
    const tree::NodeIndex element = 1;
    ASSERT_TRUE(page.document.nodes[element].is_element());
    const auto edit = write_identity(c.preferred, page.source, page.document.nodes, element, "ID");
    ASSERT_TRUE(edit.has_value());
    const auto written = text::edit::apply_edits(page.source, {*edit});
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, c.expected);
  }
}

TEST(NodeIdTest, WrittenIdIsReadBackAndKeepsAnUnquotedSlashValue) {
  const tree::page::Page page = read("<p>a<img src=x/>b</p>");
  ASSERT_EQ(page.document.nodes[3].name, "img");
  const auto edit =
      write_identity(tree::Quote::Double, page.source, page.document.nodes, 3, "abcdefghij");
  ASSERT_TRUE(edit.has_value());
  const auto written = text::edit::apply_edits(page.source, {*edit});
  ASSERT_TRUE(written.has_value());
  const tree::page::Page after = read(*written);
  ASSERT_TRUE(after.clean);
  const tree::NodeRef img = after.document.node(3);
  ASSERT_EQ(img.name(), "img");
  ASSERT_NE(img.attribute("src"), std::nullopt);
  EXPECT_EQ(img.attribute("src")->raw_value(after.source), "x/");
  EXPECT_EQ(img.id(), "abcdefghij");
}

TEST(NodeIdTest, WriteIdentityRefusesWhatIsNotAnElement) {
  const tree::page::Page page = read("<p>text</p>");
  EXPECT_FALSE(write_identity(tree::Quote::Double, page.source, page.document.nodes, 0, "ID"));
  EXPECT_FALSE(write_identity(tree::Quote::Double, page.source, page.document.nodes, 2, "ID"));
  EXPECT_FALSE(write_identity(tree::Quote::Double, page.source, page.document.nodes, 99, "ID"));
  // Spans of another, longer source do not fit.
  EXPECT_FALSE(write_identity(tree::Quote::Double, "<p", page.document.nodes, 1, "ID"));
}

TEST(NodeIdTest, BackfillGivesEveryLayerAFreshIdInOneListOfEdits) {
  const std::string_view src = R"(<!doctype html>
<html><head><title>T</title></head>
<body class="page">
  <header data-node-id="7e2mhc5jns"><h1>Hi <em>there</em></h1></header>
  <main data-node-id=""><img src='a.png'/><p>a<br>b</p></main>
</body></html>
)";
  const tree::page::Page page = read(src);
  ASSERT_TRUE(page.clean);
  // Seed 42 draws 7e2mhc5jns first, which the header already carries.
  const auto adopted = seeded_backfill(page, 42);
  ASSERT_TRUE(adopted.has_value()) << message(adopted.error());

  std::vector<std::string> tags;
  IdSet ids = {"7e2mhc5jns"};
  for (const Minted& m : adopted->minted) {
    tags.emplace_back(page.document.nodes[m.node].name);
    EXPECT_TRUE(validate(m.id).has_value());
    EXPECT_TRUE(ids.insert(m.id).second) << m.id;
  }
  EXPECT_EQ(tags,
            (std::vector<std::string>{"html", "head", "title", "body", "h1", "main", "img", "p"}));
  EXPECT_EQ(adopted->minted.front().id, "r4n6wlrobs");
  ASSERT_EQ(adopted->edits.size(), adopted->minted.size());

  // The edits are in the old source's coordinates and give the new source.
  EXPECT_EQ(text::edit::apply_edits(src, adopted->edits),
            (Result<std::string, ApplyError>(adopted->source)));
  const tree::page::Page after = read(adopted->source);
  ASSERT_TRUE(after.clean);
  EXPECT_NE(adopted->source.find(R"(<body class="page" data-node-id=")"), std::string::npos);
  EXPECT_NE(adopted->source.find(R"(<img src='a.png' data-node-id=')"), std::string::npos);
  EXPECT_NE(adopted->source.find(R"(<header data-node-id="7e2mhc5jns">)"), std::string::npos);

  // Every layer of the new page carries an id, and a second backfill has nothing to do.
  const auto again = seeded_backfill(after, 42);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->minted.empty());
  EXPECT_TRUE(again->edits.empty());
  EXPECT_EQ(again->source, adopted->source);
  const auto carried = identities(after);
  ASSERT_TRUE(carried.has_value());
  EXPECT_EQ(carried->size(), adopted->minted.size() + 1);
}

TEST(NodeIdTest, BackfillIsReproducibleWithASeededSource) {
  const tree::page::Page page = read("<div><section><p>x</p></section></div>");
  const auto a = seeded_backfill(page, 3);
  const auto b = seeded_backfill(page, 3);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a, b);
}

TEST(NodeIdTest, BackfillUsesTheEnginesQuoteOnlyWhenTheTagShowsNone) {
  const tree::page::Page page = read(R"(<div><p class="a">x</p></div>)");
  const auto adopted = backfill(page::id_source::SeededIdSource(5), tree::Quote::Single, page);
  ASSERT_TRUE(adopted.has_value());
  const tree::page::Page after = read(adopted->source);
  EXPECT_EQ(after.document.nodes[1].attributes.back().quote, tree::Quote::Single);
  EXPECT_EQ(after.document.nodes[2].attributes.back().quote, tree::Quote::Double);
}

TEST(NodeIdTest, BackfillRefusesAnUncleanPageAndWritesNothing) {
  const tree::page::Page page = read("<div><p>never closed");
  ASSERT_FALSE(page.clean);
  const auto adopted = seeded_backfill(page);
  ASSERT_FALSE(adopted.has_value());
  EXPECT_EQ(message(adopted.error()),
            "backfill refused: the page did not parse cleanly, so its spans cannot be trusted");
}

TEST(NodeIdTest, BackfillFailsWholeWhenTheSourceBreaks) {
  const tree::page::Page page = read("<div><p>a</p><p>b</p></div>");
  const auto adopted = backfill(FixedIdSource("abcdefghij"), tree::Quote::Double, page);
  ASSERT_FALSE(adopted.has_value());
  EXPECT_EQ(adopted.error(), (NodeIdError{SourceExhausted{32}}));
}

TEST(NodeIdTest, FrameHeadLinksGetNoIds) {
  const std::string_view src =
      "<!-- frame -->\n"
      "<link rel=\"stylesheet\" href=\"../../site.css\">\n"
      "<link rel=\"stylesheet\" href=\"../page.css\">\n"
      "<section data-nolda-frame=\"pages/home.html\"><div>x</div></section>\n";
  const tree::page::Page page = read(src);
  ASSERT_TRUE(page.clean);
  const auto adopted = seeded_backfill(page);
  ASSERT_TRUE(adopted.has_value()) << message(adopted.error());
  std::vector<std::string> tags;
  for (const Minted& m : adopted->minted) tags.emplace_back(page.document.nodes[m.node].name);
  EXPECT_EQ(tags, (std::vector<std::string>{"section", "div"}));
}

TEST(NodeIdTest, AdoptionReportsEditsThatCannotBeApplied) {
  const auto bad =
      adoption("<p>x</p>", {Edit::make(Span{1, 3}, "a"), Edit::make(Span{2, 4}, "b")}, {});
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(message(bad.error()),
            "the declared edits could not be applied: edits 1..3 and 2..4 overlap");
  const auto good = adoption("<p>x</p>", {Edit::make(Span{3, 4}, "y")}, {Minted{"aaaaaaaaaa", 1}});
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->source, "<p>y</p>");
  EXPECT_EQ(good->minted.size(), 1u);
}

}  // namespace
}  // namespace nolda::page::node_id
