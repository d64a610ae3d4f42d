#include "nolda/session/document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nolda/hash/hash.hpp"
#include "nolda/session/types.hpp"

namespace nolda::session::document {
namespace {

constexpr std::string_view kRect =
    R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="10" height="10"/></svg>)"
    "\n";
// Digests computed with b3sum.
constexpr std::string_view kRectHash =
    "6583e0e6d8b7c0e7fb567c659c7fadaae18d55db71cba7887aa90cc53c793047";
constexpr std::string_view kEmptyHash =
    "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262";
constexpr std::string_view kBadByte = "<svg>\xff</svg>";
constexpr std::string_view kBadByteHash =
    "1f5873a53fc6b2b91a802a116288aa6188423e9f000aa2e05c1763cbd4efaedf";
constexpr std::string_view kAccents = "caf\xc3\xa9 \xe2\x98\x95";
constexpr std::string_view kAccentsHash =
    "86a84ccbc64dcc2c1ae3a82e34bc69eb334b52d78b2ffa575b44c2c706ffa496";

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

TEST(DocumentSessionHash, MatchesB3sum) {
  struct Case {
    std::string_view bytes;
    std::string_view hash;
  };
  const std::vector<Case> cases = {
      {kRect, kRectHash},
      {"", kEmptyHash},
      {kBadByte, kBadByteHash},
      {kAccents, kAccentsHash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    const DocumentSession session = DocumentSession::open(std::string(c.bytes));
    EXPECT_EQ(source_hash(session), c.hash);
  }
}

TEST(DocumentSessionSource, HandsOutTextOnlyForTheExactHashOfUtf8Bytes) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string expected_hash;
    std::optional<SourceRefusal> refusal;  // nothing: the bytes come back as text
  };
  std::string nul_inside("<svg>\0</svg>", 12);
  const std::vector<Case> cases = {
      {"current hash", std::string(kRect), std::string(kRectHash), std::nullopt},
      {"empty document", "", std::string(kEmptyHash), std::nullopt},
      {"multi-byte characters", std::string(kAccents), std::string(kAccentsHash), std::nullopt},
      {"NUL is still text", nul_inside, hash::blake3_hex(nul_inside), std::nullopt},
      {"hash of other bytes", std::string(kRect), std::string(kEmptyHash), SourceRefusal::Stale},
      {"upper-case digits", std::string(kRect), upper(kRectHash), SourceRefusal::Stale},
      {"empty hash", std::string(kRect), "", SourceRefusal::Stale},
      {"hash cut short", std::string(kRect), std::string(kRectHash.substr(0, 63)),
       SourceRefusal::Stale},
      {"hash with a trailing line feed", std::string(kRect), std::string(kRectHash) + "\n",
       SourceRefusal::Stale},
      {"hash with surrounding space", std::string(kRect), " " + std::string(kRectHash),
       SourceRefusal::Stale},
      {"not UTF-8", std::string(kBadByte), std::string(kBadByteHash), SourceRefusal::NotText},
      {"a surrogate", "<svg>\xed\xa0\x80</svg>", hash::blake3_hex("<svg>\xed\xa0\x80</svg>"),
       SourceRefusal::NotText},
      {"an overlong form", "<svg>\xc0\xaf</svg>", hash::blake3_hex("<svg>\xc0\xaf</svg>"),
       SourceRefusal::NotText},
      {"cut inside a character", "caf\xc3", hash::blake3_hex("caf\xc3"), SourceRefusal::NotText},
      // Staleness is decided first: a wrong hash over bad bytes is stale, not "not text".
      {"not UTF-8 and stale", std::string(kBadByte), std::string(kRectHash), SourceRefusal::Stale},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DocumentSession session = DocumentSession::open(c.bytes);
    const Result<std::string_view, SourceRefusal> text = source(session, c.expected_hash);
    if (c.refusal) {
      ASSERT_FALSE(text.has_value());
      EXPECT_EQ(text.error(), *c.refusal);
    } else {
      ASSERT_TRUE(text.has_value()) << to_wire(text.error());
      EXPECT_EQ(*text, c.bytes);
      EXPECT_EQ(text->data(), session.source.data()) << "the text views the session's bytes";
    }
  }
}

TEST(DocumentSessionSource, FollowsTheCurrentBytes) {
  DocumentSession session = DocumentSession::open(std::string(kRect));
  const std::string before = source_hash(session);
  session.source = std::string(kAccents);
  const Result<std::string_view, SourceRefusal> stale = source(session, before);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error(), SourceRefusal::Stale);
  const Result<std::string_view, SourceRefusal> now = source(session, source_hash(session));
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(*now, kAccents);
}

TEST(DocumentSessionOpen, StartsCleanWithAFreshId) {
  const std::uint64_t next = session::NEXT_SESSION_ID.load();
  const DocumentSession first = DocumentSession::open(std::string(kRect));
  const DocumentSession second = DocumentSession::open(std::string(kRect));
  EXPECT_EQ(first.source, kRect);
  EXPECT_TRUE(first.undo.empty());
  EXPECT_TRUE(first.redo.empty());
  EXPECT_FALSE(first.own_write.has_value());
  EXPECT_EQ(first.revision, 0u);
  EXPECT_GE(first.id, next);
  EXPECT_GT(second.id, first.id);
  EXPECT_NE(first, second);
}

TEST(DocumentSessionRefusal, WireNamesAndSentences) {
  struct Case {
    SourceRefusal refusal;
    std::string_view wire;
    std::string_view sentence;
  };
  const std::vector<Case> cases = {
      {SourceRefusal::Stale, "Stale", "the expected document source is stale"},
      {SourceRefusal::NotText, "NotText", "the document is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wire);
    EXPECT_EQ(to_wire(c.refusal), c.wire);
    EXPECT_EQ(sentence(c.refusal), c.sentence);
  }
}

}  // namespace
}  // namespace nolda::session::document
