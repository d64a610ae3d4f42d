#include "nolda/css/mutate/error.hpp"

namespace nolda::css::mutate::error {

const char* to_wire(OpKind kind) {
  switch (kind) {
    case OpKind::SetValue:
      return "set-value";
    case OpKind::AddDeclaration:
      return "add-declaration";
    case OpKind::RemoveDeclaration:
      return "remove-declaration";
  }
  return "set-value";
}

namespace {

struct Sentence {
  std::string operator()(const Unparsed& e) const {
    return fmt::format(
        "{} refused: the stylesheet did not parse cleanly, so its spans cannot be trusted",
        to_wire(e.op));
  }
  std::string operator()(const Missing& e) const {
    return fmt::format("no {} in this stylesheet", e.what);
  }
  std::string operator()(const Refused& e) const {
    return fmt::format("{} refused: {}", to_wire(e.op), e.reason);
  }
  std::string operator()(const SpliceBoundary& e) const {
    return fmt::format("splice boundary {} is inside a multi-byte character", e.offset);
  }
  std::string operator()(const PastEnd& e) const {
    return fmt::format("edit {} reaches past the end of a {}-byte file", e.span, e.len);
  }
  std::string operator()(const ApplyError& e) const {
    return fmt::format("the declared edits could not be applied: {}", e.to_string());
  }
  std::string operator()(const SpanError& e) const { return e.to_string(); }
};

}  // namespace

std::string MutateError::to_string() const { return std::visit(Sentence{}, kind); }

}  // namespace nolda::css::mutate::error
