#include "nolda/mutate/error.hpp"

#include <array>

namespace nolda::mutate::kind {

const char* to_wire(MutationKind kind) {
  switch (kind) {
    case MutationKind::SetStyleValue:
      return "set-style-value";
    case MutationKind::AddDeclaration:
      return "add-declaration";
    case MutationKind::RemoveDeclaration:
      return "remove-declaration";
    case MutationKind::ChangeAttribute:
      return "change-attribute";
    case MutationKind::MoveNode:
      return "move-node";
    case MutationKind::InsertNode:
      return "insert-node";
    case MutationKind::DeleteNode:
      return "delete-node";
    case MutationKind::SetTextContent:
      return "set-text-content";
  }
  return "set-style-value";
}

std::optional<MutationKind> from_wire(std::string_view text) {
  static constexpr std::array kAll = {
      MutationKind::SetStyleValue,   MutationKind::AddDeclaration, MutationKind::RemoveDeclaration,
      MutationKind::ChangeAttribute, MutationKind::MoveNode,       MutationKind::InsertNode,
      MutationKind::DeleteNode,      MutationKind::SetTextContent};
  for (MutationKind k : kAll) {
    if (text == to_wire(k)) return k;
  }
  return std::nullopt;
}

}  // namespace nolda::mutate::kind

namespace nolda::mutate::error {
namespace {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

std::string MutateError::to_string() const {
  return std::visit(
      Overloaded{
          [](const NotImplemented& e) {
            return fmt::format("mutation kind {} is not implemented yet", to_wire(e.kind));
          },
          [](const NotParsedCleanly& e) {
            return fmt::format(
                "{} refused: the page did not parse cleanly, so its spans cannot be trusted",
                to_wire(e.kind));
          },
          [](const NoNode& e) { return fmt::format("no node at {}", e.address); },
          [](const NotAnElement& e) { return fmt::format("{} is not an element", e.address); },
          [](const Refused& e) { return fmt::format("{} refused: {}", to_wire(e.kind), e.reason); },
          [](const SpliceBoundary& e) {
            return fmt::format("splice boundary {} is inside a multi-byte character", e.offset);
          },
          [](const EditPastEnd& e) {
            return fmt::format("edit {}..{} reaches past the end of a {}-byte file", e.span.start,
                               e.span.end, e.length);
          },
          [](const Apply& e) {
            return fmt::format("the declared edits could not be applied: {}", e.error.to_string());
          },
          [](const SpanFailure& e) { return e.error.to_string(); },
          [](const DecodedEdit& e) { return e.error.to_string(); },
      },
      kind);
}

}  // namespace nolda::mutate::error
