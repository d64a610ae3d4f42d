#include "nolda/session/prepare.hpp"

namespace nolda::session::prepare {

using mutate::MutateError;

Result<void, MutateError> check_preparable(const page::PageSession& session,
                                           mutate::MutationKind kind) {
  if (page::plannable_page(session) == nullptr) {
    return std::unexpected(MutateError::not_parsed_cleanly(kind));
  }
  if (!session.editable) {
    return std::unexpected(MutateError::refused(
        kind, std::string(session.read_only ? kReadOnlyReason : kEnvelopeReason)));
  }
  return {};
}

Result<PreparedWrite, MutateError> common_tail(const page::PageSession& session,
                                               mutate::MutationKind kind, std::string source,
                                               const std::vector<text::edit::Edit>& edits,
                                               std::vector<std::string> outcome) {
  auto inverse = text::edit::invert(session.source, edits);
  if (!inverse) return std::unexpected(MutateError::apply(std::move(inverse.error())));
  ParseOutcome<tree::page::Page> parsed = tree::page::Page::parse(std::string_view(source));
  if (!parsed.value || !parsed.value->clean || !parsed.clean()) {
    return std::unexpected(MutateError::not_parsed_cleanly(kind));
  }
  PreparedWrite write{
      .action = edits.empty() ? WriteAction(types::Unrecorded{})
                              : WriteAction(types::Edits{std::move(*inverse)}),
      .page = std::move(*parsed.value),
      .source = std::move(source),
      .outcome = std::move(outcome),
      .minted = {},
      .marks = {},
      .boards = {},
      .label = "Change",
      .revision = session.revision,
      .session = session.id,
  };
  return write;
}

Result<PreparedWrite, MutateError> prepare_applied(const page::PageSession& session,
                                                   std::string source,
                                                   const std::vector<text::edit::Edit>& edits,
                                                   std::vector<std::string> outcome) {
  constexpr mutate::MutationKind kKind = mutate::MutationKind::InsertNode;
  NOLDA_TRY_VOID(check_preparable(session, kKind));
  auto applied = text::edit::apply_edits(session.source, edits);
  if (!applied) return std::unexpected(MutateError::apply(std::move(applied.error())));
  if (*applied != source) {
    return std::unexpected(MutateError::refused(kKind, std::string(kNotCurrentReason)));
  }
  return common_tail(session, kKind, std::move(source), edits, std::move(outcome));
}

}  // namespace nolda::session::prepare
