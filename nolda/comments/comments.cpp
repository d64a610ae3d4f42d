#include "nolda/comments/comments.hpp"

#include <type_traits>

#include "nolda/fs/safe_file.hpp"

namespace nolda::comments {

namespace {
constexpr std::string_view kNolda = ".nolda";
constexpr std::string_view kComments = "comments";
constexpr std::string_view kJson = ".json";
}  // namespace

const char* to_wire(AuthorKind kind) {
  switch (kind) {
    case AuthorKind::Human:
      return "human";
    case AuthorKind::Agent:
      return "agent";
  }
  return "human";
}

std::string CommentsError::to_string() const {
  return std::visit(
      [](const auto& k) -> std::string {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Malformed>)
          return fmt::format(
              "{} exists but could not be read as a comment document ({}); fix or remove it — "
              "nothing was overwritten",
              k.path.string(), k.reason);
        else
          return k.sentence;
      },
      kind);
}

std::filesystem::path comments_dir(const std::filesystem::path& root) {
  return root / kNolda / kComments;
}

std::string document_name(std::string_view page) {
  std::string name;
  name.reserve(page.size() + kJson.size());
  for (const char c : page) {
    if (c == '/')
      name += "__";
    else
      name += c;
  }
  name += kJson;
  return name;
}

std::string page_of_stem(std::string_view stem) {
  std::string page;
  page.reserve(stem.size());
  for (std::size_t i = 0; i < stem.size(); ++i) {
    if (stem[i] == '_' && i + 1 < stem.size() && stem[i + 1] == '_') {
      page += '/';
      ++i;
    } else {
      page += stem[i];
    }
  }
  return page;
}

std::filesystem::path document_path(const std::filesystem::path& root, std::string_view page) {
  return comments_dir(root) / document_name(page);
}

Result<CommentDocument, json::ReadError> parse_document(std::string_view text) {
  return json::from_text<CommentDocument>(text);
}

CommentsResult<CommentDocument> read_page(const std::filesystem::path& root,
                                          std::string_view page) {
  const std::string name = document_name(page);
  // Opened one plain name at a time from the root, so a link at `.nolda`, at `comments` or
  // at the document fails the read instead of being followed, and a FIFO is refused
  // without waiting for a writer.
  const std::string relative = fmt::format("{}/{}/{}", kNolda, kComments, name);
  auto bytes = fs::read_beneath(root, relative);
  if (!bytes) {
    if (bytes.error().not_found()) return CommentDocument{};
    return fail(CommentsError{Io{fmt::format(
        "could not read {}: {}", document_path(root, page).string(), bytes.error().text)}});
  }
  auto document = parse_document(*bytes);
  if (!document)
    return fail(CommentsError{Malformed{document_path(root, page), document.error().to_string()}});
  return std::move(*document);
}

}  // namespace nolda::comments
