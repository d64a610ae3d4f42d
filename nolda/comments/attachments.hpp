// The files stored beside the comment documents (pictures under `attachments/`, drawings
// under `drawings/`) and the documents that refer to them: which pages have a document,
// and which stored files a document names. Used to find the pages a stored file concerns
// and, after a comment is deleted, the files no page refers to any more.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "nolda/comments/comments.hpp"

namespace nolda::comments::attachments {

// The pages that have a comment document, ascending by bytes: every name in the comments
// folder that is UTF-8 and ends in ".json", turned back into its page path. Entry types are
// not looked at (the `attachments` and `drawings` folders lack the ending). A folder that
// cannot be listed, or that is reached through a symbolic link, gives none. Never fails.
std::vector<std::string> page_paths_in(const std::filesystem::path& root);

// Adds to `into` every stored-file path that `document` names: each message's attachments,
// then its drawing.
void collect_references(const CommentDocument& document, std::set<std::string>& into);

}  // namespace nolda::comments::attachments
