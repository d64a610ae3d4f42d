// Comment documents: the threads and messages left on one project file, kept as a JSON file
// in `.nolda/comments/` beneath the project root.
//
// People, shared-link visitors and coding agents all read and edit these files, agents with
// their own file tools, so the reader is strict about what it understands and careful with
// what it does not: keys of a document, a thread or a message that it does not know are
// kept in that record's `rest` (in key order) so that a later write can put them back; keys
// of the smaller records (anchor, fallback, node, rectangle, author, link) that it does not
// know are dropped. A known key given twice is refused; a thread or message id given twice
// is not (the later entry wins).
//
// The file of a page is named after the page's path with every "/" turned into "__", so it
// never names a subfolder; `pages/a/b.html` and `pages/a__b.html` share one document.
//
// Nothing here holds state or locks; every read goes to the file.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/json/record.hpp"

namespace nolda::comments {

// The keys of a record that the reader does not know, with their values.
using Rest = json::RestMap;

// ---------------------------------------------------------------------------------------
// Records, their fields in the order they are read and written

// Who wrote a message. Named "human" or "agent".
enum class AuthorKind : std::uint8_t { Human, Agent };
const char* to_wire(AuthorKind kind);

// A whole-number point kept with an anchor as its fallback position.
struct Fallback {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Fallback&) const = default;
};

// An element's box in page pixels.
struct AnchorRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const AnchorRect&) const = default;
};

// The element a thread is on as it was when the thread was posted, for finding its place
// again when its id is gone.
struct AnchorNode {
  std::string tag;
  std::optional<std::string> label;  // its label in the layer tree
  std::vector<std::string> path;     // the node ids from the root down to it
  std::optional<AnchorRect> rect;
  bool operator==(const AnchorNode&) const = default;
};

// Where a thread is pinned: a point inside an element's box, as fractions of its size.
struct CommentAnchor {
  std::optional<std::string> node_id;  // `nodeId`; none is the page root
  double fx = 0;
  double fy = 0;
  Fallback fallback;
  std::optional<double> time;  // on a composition, the time the thread is about
  std::optional<AnchorNode> node;
  bool operator==(const CommentAnchor&) const = default;
};

struct CommentAuthor {
  AuthorKind kind = AuthorKind::Human;
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> handle;  // a visitor of a shared link
  std::optional<std::string> link;    // the shared link a visitor wrote on
  bool operator==(const CommentAuthor&) const = default;
};

// The shared link a thread came from, and the thread's id there.
struct ThreadLink {
  std::string id;
  std::string thread;
  bool operator==(const ThreadLink&) const = default;
};

struct CommentMessage {
  std::string at;  // when it was written (RFC 3339)
  CommentAuthor author;
  std::string body;
  // Paths inside the comments folder: attached pictures ("attachments/..."), the drawing
  // ("drawings/...").
  std::vector<std::string> attachments;
  std::optional<std::string> drawing;
  std::optional<std::string> remote;  // the message's id on the shared link
  Rest rest;
  bool operator==(const CommentMessage&) const = default;
};

struct CommentThread {
  CommentAnchor anchor;
  std::string created_at;  // `createdAt` (RFC 3339)
  bool read_by_agent = false;
  bool resolved = false;
  std::map<std::string, CommentMessage> messages;  // by message id
  std::optional<ThreadLink> link;
  bool whole = false;  // about the work as a whole, not a part of it
  Rest rest;
  bool operator==(const CommentThread&) const = default;
};

// One file's comments. A default-made document is the one a page without a file has.
struct CommentDocument {
  std::uint32_t version = 1;
  std::map<std::string, CommentThread> threads;  // by thread id
  Rest rest;
  bool operator==(const CommentDocument&) const = default;
};

// The records' keys. Lists and maps that may be absent read as empty, flags as false.
inline auto json_enum(json::Of<AuthorKind>) {
  return json::variants(AuthorKind::Human, AuthorKind::Agent);
}
inline auto json_record(json::Of<Fallback>) {
  return json::record<Fallback>("Fallback", json::field("x", &Fallback::x),
                                json::field("y", &Fallback::y));
}
inline auto json_record(json::Of<AnchorRect>) {
  return json::record<AnchorRect>(
      "AnchorRect", json::field("x", &AnchorRect::x), json::field("y", &AnchorRect::y),
      json::field("width", &AnchorRect::width), json::field("height", &AnchorRect::height));
}
inline auto json_record(json::Of<AnchorNode>) {
  return json::record<AnchorNode>(
      "AnchorNode", json::field("tag", &AnchorNode::tag), json::field("label", &AnchorNode::label),
      json::field("path", &AnchorNode::path).or_default(), json::field("rect", &AnchorNode::rect));
}
inline auto json_record(json::Of<CommentAnchor>) {
  return json::record<CommentAnchor>(
      "CommentAnchor", json::field("nodeId", &CommentAnchor::node_id).null_when_none(),
      json::field("fx", &CommentAnchor::fx), json::field("fy", &CommentAnchor::fy),
      json::field("fallback", &CommentAnchor::fallback), json::field("time", &CommentAnchor::time),
      json::field("node", &CommentAnchor::node));
}
inline auto json_record(json::Of<CommentAuthor>) {
  return json::record<CommentAuthor>(
      "CommentAuthor", json::field("kind", &CommentAuthor::kind),
      json::field("name", &CommentAuthor::name), json::field("email", &CommentAuthor::email),
      json::field("handle", &CommentAuthor::handle), json::field("link", &CommentAuthor::link));
}
inline auto json_record(json::Of<ThreadLink>) {
  return json::record<ThreadLink>("ThreadLink", json::field("id", &ThreadLink::id),
                                  json::field("thread", &ThreadLink::thread));
}
inline auto json_record(json::Of<CommentMessage>) {
  return json::record<CommentMessage>(
             "CommentMessage", json::field("at", &CommentMessage::at),
             json::field("author", &CommentMessage::author),
             json::field("body", &CommentMessage::body),
             json::field("attachments", &CommentMessage::attachments).or_default(),
             json::field("drawing", &CommentMessage::drawing),
             json::field("remote", &CommentMessage::remote))
      .keep_unknown(&CommentMessage::rest);
}
inline auto json_record(json::Of<CommentThread>) {
  return json::record<CommentThread>(
             "CommentThread", json::field("anchor", &CommentThread::anchor),
             json::field("createdAt", &CommentThread::created_at),
             json::field("read_by_agent", &CommentThread::read_by_agent).or_default(),
             json::field("resolved", &CommentThread::resolved).or_default(),
             json::field("messages", &CommentThread::messages).or_default(),
             json::field("link", &CommentThread::link),
             json::field("whole", &CommentThread::whole).or_default())
      .keep_unknown(&CommentThread::rest);
}
inline auto json_record(json::Of<CommentDocument>) {
  return json::record<CommentDocument>(
             "CommentDocument", json::field("version", &CommentDocument::version),
             json::field("threads", &CommentDocument::threads).or_default())
      .keep_unknown(&CommentDocument::rest);
}

// ---------------------------------------------------------------------------------------
// Errors

// The document's content is not a comment document. `reason` is the JSON reader's
// sentence with its position.
struct Malformed {
  std::filesystem::path path;
  std::string reason;
  bool operator==(const Malformed&) const = default;
};
// A file operation failed ("could not read {path}: {error}").
struct Io {
  std::string sentence;
  bool operator==(const Io&) const = default;
};
// A request that cannot be carried out (a reply to a thread the document lacks).
struct Refused {
  std::string sentence;
  bool operator==(const Refused&) const = default;
};

struct CommentsError {
  std::variant<Malformed, Io, Refused> kind;

  // The sentence people read; a malformed document reads
  //   "{path} exists but could not be read as a comment document ({reason}); fix or remove
  //   it — nothing was overwritten"
  std::string to_string() const;
  bool operator==(const CommentsError&) const = default;
};

template <class T>
using CommentsResult = Result<T, CommentsError>;

// ---------------------------------------------------------------------------------------
// Files

// `root`/.nolda/comments. Touches nothing on disk.
std::filesystem::path comments_dir(const std::filesystem::path& root);

// The name of the document of `page` (a project-relative path, "/" between its parts) in
// the comments folder: every "/" becomes "__", then ".json". The page path is not checked.
std::string document_name(std::string_view page);

// The page a document name stands for, given the name without ".json": every "__" becomes
// "/", read from the left.
std::string page_of_stem(std::string_view stem);

// `comments_dir(root)` joined with `document_name(page)`. Touches nothing on disk.
std::filesystem::path document_path(const std::filesystem::path& root, std::string_view page);

// Reads the comment document of `page`. A page without one gives a new document; a file
// that cannot be read (a link at it or at a folder on the way, a FIFO, a folder, a file
// over the size cap) is an `Io` error; content that is not a comment document is
// `Malformed`.
CommentsResult<CommentDocument> read_page(const std::filesystem::path& root, std::string_view page);

// Reads a comment document from its text, as `read_page` reads the file's bytes: the
// failure is the JSON reader's sentence with its position.
Result<CommentDocument, json::ReadError> parse_document(std::string_view text);

}  // namespace nolda::comments

template <>
struct fmt::formatter<nolda::comments::CommentsError> : fmt::formatter<std::string_view> {
  auto format(const nolda::comments::CommentsError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
