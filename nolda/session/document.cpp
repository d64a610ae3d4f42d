#include "nolda/session/document.hpp"

#include <utility>

#include "nolda/hash/hash.hpp"
#include "nolda/session/types.hpp"

namespace nolda::session::document {

DocumentSession DocumentSession::open(std::string bytes) {
  DocumentSession session;
  session.source = std::move(bytes);
  session.id = session::next_session_id();
  return session;
}

std::string source_hash(const DocumentSession& session) { return hash::blake3_hex(session.source); }

std::string_view to_wire(SourceRefusal refusal) {
  switch (refusal) {
    case SourceRefusal::Stale:
      return "Stale";
    case SourceRefusal::NotText:
      return "NotText";
  }
  return "Stale";
}

std::string_view sentence(SourceRefusal refusal) {
  switch (refusal) {
    case SourceRefusal::Stale:
      return "the expected document source is stale";
    case SourceRefusal::NotText:
      return "the document is not valid UTF-8";
  }
  return "the expected document source is stale";
}

Result<std::string_view, SourceRefusal> source(const DocumentSession& session,
                                               std::string_view expected_hash) {
  if (source_hash(session) != expected_hash) return fail(SourceRefusal::Stale);
  if (session::check_utf8(session.source)) return fail(SourceRefusal::NotText);
  return std::string_view(session.source);
}

}  // namespace nolda::session::document
