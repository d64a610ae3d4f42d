// Sessions of open vector documents: the engine's view of one standalone SVG file with its
// undo and redo history.
//
// The project thread owns every document session and is the only thread that touches it.
// `id` and `revision` together name one state of a session; a write planned against another
// state must not land. The host names the text it last saw by its `source_hash`, and
// `source` hands the text out only when that name still holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/text/edit.hpp"

namespace nolda::session::document {

struct DocumentSession {
  // A session over a document's bytes as read from disk: empty histories, no own write,
  // revision 0 and a fresh id from the process-wide session counter.
  static DocumentSession open(std::string bytes);

  std::string source;  // the current bytes (maybe not UTF-8)
  // Each entry is one step: the edits that take the text after it back to the text before
  // it. Newest last.
  std::vector<std::vector<Edit>> undo;
  // Each entry is one undone step: the edits that redo it. Newest last.
  std::vector<std::vector<Edit>> redo;
  // The text the engine last wrote to the file, until the file watch reports it back.
  std::optional<std::string> own_write;
  std::uint64_t revision = 0;
  std::uint64_t id = 0;  // from NEXT_SESSION_ID

  bool operator==(const DocumentSession&) const = default;
};

// 64 lower-case hex digits of the BLAKE3 hash of the session's current bytes.
std::string source_hash(const DocumentSession& session);

// Why `source` did not hand out the text.
enum class SourceRefusal : std::uint8_t {
  Stale,    // the current bytes are not the ones the caller named
  NotText,  // the current bytes are not UTF-8
};

std::string_view to_wire(SourceRefusal refusal);

// "the expected document source is stale" / "the document is not valid UTF-8"
std::string_view sentence(SourceRefusal refusal);

// The session's current text, when `expected_hash` is exactly its `source_hash` (byte for
// byte: upper-case digits name no text) and the bytes are UTF-8. The answer views
// `session.source` and is valid until the session changes.
Result<std::string_view, SourceRefusal> source(const DocumentSession& session,
                                               std::string_view expected_hash);

}  // namespace nolda::session::document
