// The one failure type of the mutation engine's planners. Each case displays as the exact
// sentence that people and agents are shown when an edit is refused; callers elsewhere turn
// it into their own refusals by that text.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "nolda/text/edit.hpp"
#include "nolda/text/span.hpp"
#include "nolda/text/text.hpp"

namespace nolda::mutate::kind {

// The kind of a mutation rule. Every refusal names its kind by the kind's text.
enum class MutationKind : std::uint8_t {
  SetStyleValue = 0,
  AddDeclaration = 1,
  RemoveDeclaration = 2,
  ChangeAttribute = 3,
  MoveNode = 4,
  InsertNode = 5,
  DeleteNode = 6,
  SetTextContent = 7,
};

// "set-style-value", "add-declaration", "remove-declaration", "change-attribute",
// "move-node", "insert-node", "delete-node", "set-text-content".
const char* to_wire(MutationKind kind);
// The kind whose text is exactly `text`, or nothing.
std::optional<MutationKind> from_wire(std::string_view text);

}  // namespace nolda::mutate::kind

namespace nolda::mutate::error {

using kind::MutationKind;

// No rule plans this kind yet.
struct NotImplemented {
  MutationKind kind = MutationKind::SetStyleValue;
  bool operator==(const NotImplemented&) const = default;
};
// The page did not parse cleanly, so none of its spans is trusted and nothing is planned.
struct NotParsedCleanly {
  MutationKind kind = MutationKind::SetStyleValue;
  bool operator==(const NotParsedCleanly&) const = default;
};
// An address names no node; `address` is the address's text form ("#id" or "node 12").
struct NoNode {
  std::string address;
  bool operator==(const NoNode&) const = default;
};
// An address names a node that is not an element.
struct NotAnElement {
  std::string address;
  bool operator==(const NotAnElement&) const = default;
};
// A rule declines the mutation, for the reason given as one sentence.
struct Refused {
  MutationKind kind = MutationKind::SetStyleValue;
  std::string reason;
  bool operator==(const Refused&) const = default;
};
// An edit boundary falls inside a multi-byte character when the engine splices.
struct SpliceBoundary {
  ByteOffset offset = 0;
  bool operator==(const SpliceBoundary&) const = default;
};
// An edit reaches beyond the source when the engine splices.
struct EditPastEnd {
  Span span;
  std::uint64_t length = 0;
  bool operator==(const EditPastEnd&) const = default;
};
// Planned edits cannot be applied together.
struct Apply {
  text::edit::ApplyError error;
  bool operator==(const Apply&) const = default;
};
// An offset does not fit 32 bits, or a span ends before it starts.
struct SpanFailure {
  SpanError error;
  bool operator==(const SpanFailure&) const = default;
};
// An attribute value or a text cannot be rewritten in decoded terms.
struct DecodedEdit {
  text::DecodedEditError error;
  bool operator==(const DecodedEdit&) const = default;
};

struct MutateError {
  std::variant<NotImplemented, NotParsedCleanly, NoNode, NotAnElement, Refused, SpliceBoundary,
               EditPastEnd, Apply, SpanFailure, DecodedEdit>
      kind;

  bool operator==(const MutateError&) const = default;

  static MutateError not_implemented(MutationKind k) { return {NotImplemented{k}}; }
  static MutateError not_parsed_cleanly(MutationKind k) { return {NotParsedCleanly{k}}; }
  static MutateError no_node(std::string address) { return {NoNode{std::move(address)}}; }
  static MutateError not_an_element(std::string address) {
    return {NotAnElement{std::move(address)}};
  }
  static MutateError refused(MutationKind k, std::string reason) {
    return {Refused{k, std::move(reason)}};
  }
  static MutateError splice_boundary(ByteOffset offset) { return {SpliceBoundary{offset}}; }
  static MutateError edit_past_end(Span span, std::uint64_t length) {
    return {EditPastEnd{span, length}};
  }
  static MutateError apply(text::edit::ApplyError e) { return {Apply{std::move(e)}}; }
  static MutateError span(SpanError e) { return {SpanFailure{std::move(e)}}; }
  static MutateError decoded_edit(text::DecodedEditError e) { return {DecodedEdit{std::move(e)}}; }

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(kind);
  }

  // The case's sentence, for example "no node at #ab12" or
  // "change-attribute refused: {reason}".
  std::string to_string() const;
};

}  // namespace nolda::mutate::error

namespace nolda::mutate {
using error::MutateError;
using kind::MutationKind;
}  // namespace nolda::mutate

template <>
struct fmt::formatter<nolda::mutate::error::MutateError> : fmt::formatter<std::string_view> {
  auto format(const nolda::mutate::error::MutateError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
