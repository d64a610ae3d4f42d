#include "nolda/mutate/error.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolda::mutate::error {
namespace {

TEST(MutateErrorTest, KindTextsRoundTrip) {
  const std::vector<std::pair<MutationKind, std::string_view>> kinds = {
      {MutationKind::SetStyleValue, "set-style-value"},
      {MutationKind::AddDeclaration, "add-declaration"},
      {MutationKind::RemoveDeclaration, "remove-declaration"},
      {MutationKind::ChangeAttribute, "change-attribute"},
      {MutationKind::MoveNode, "move-node"},
      {MutationKind::InsertNode, "insert-node"},
      {MutationKind::DeleteNode, "delete-node"},
      {MutationKind::SetTextContent, "set-text-content"},
  };
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const auto& [kind, text] = kinds[i];
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(static_cast<std::size_t>(kind), i);
    EXPECT_EQ(std::string_view(kind::to_wire(kind)), text);
    EXPECT_EQ(kind::from_wire(text), kind);
  }
  EXPECT_EQ(kind::from_wire("Move-Node"), std::nullopt);
  EXPECT_EQ(kind::from_wire(""), std::nullopt);
}

TEST(MutateErrorTest, Sentences) {
  struct Case {
    MutateError error;
    std::string_view sentence;
  };
  const std::vector<Case> cases = {
      {MutateError::not_implemented(MutationKind::SetTextContent),
       "mutation kind set-text-content is not implemented yet"},
      {MutateError::not_parsed_cleanly(MutationKind::MoveNode),
       "move-node refused: the page did not parse cleanly, so its spans cannot be trusted"},
      {MutateError::no_node("node 12"), "no node at node 12"},
      {MutateError::no_node("#ab12"), "no node at #ab12"},
      {MutateError::not_an_element("node 3"), "node 3 is not an element"},
      {MutateError::refused(MutationKind::ChangeAttribute, "#abc: the name is not valid"),
       "change-attribute refused: #abc: the name is not valid"},
      {MutateError::splice_boundary(7), "splice boundary 7 is inside a multi-byte character"},
      {MutateError::edit_past_end(Span{10, 20}, 15),
       "edit 10..20 reaches past the end of a 15-byte file"},
      {MutateError::apply(text::edit::ApplyError{text::edit::ComposeMismatch{}}),
       "the declared edits could not be applied: the composed edits do not reproduce the "
       "two-pass result"},
      {MutateError::span(SpanError::inverted(9, 4)), "span end 4 precedes start 9"},
      {MutateError::span(SpanError::too_large(5000000000)),
       "byte offset 5000000000 exceeds the 4 GiB file limit"},
      {MutateError::decoded_edit(text::DecodedEditError{text::NoRoundTrip{}}),
       "no splice of this fragment reads back as the requested text"},
      {MutateError::decoded_edit(text::DecodedEditError{text::NotABoundary{3}}),
       "decoded offset 3 is not a boundary between whole units"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sentence));
    EXPECT_EQ(c.error.to_string(), c.sentence);
    EXPECT_EQ(fmt::format("{}", c.error), c.sentence);
  }
}

TEST(MutateErrorTest, EqualityIsByCaseAndPayload) {
  EXPECT_EQ(MutateError::no_node("#a"), MutateError::no_node("#a"));
  EXPECT_NE(MutateError::no_node("#a"), MutateError::not_an_element("#a"));
  EXPECT_NE(MutateError::refused(MutationKind::MoveNode, "x"),
            MutateError::refused(MutationKind::InsertNode, "x"));
  EXPECT_TRUE(MutateError::no_node("#a").is<NoNode>());
  EXPECT_FALSE(MutateError::no_node("#a").is<Refused>());
}

}  // namespace
}  // namespace nolda::mutate::error
