#include "nolda/sidecar/patch.hpp"

#include "nolda/sidecar/boards.hpp"
#include "nolda/sidecar/document.hpp"

namespace nolda::sidecar::patch {

namespace {

// A copy of the section `key` when it is an object, else an empty object.
json::Object section_of(const document::Document& doc, std::string_view key) {
  const json::Value* found = doc.find(key);
  return found != nullptr && found->is_object() ? *found->as_object() : json::Object{};
}

}  // namespace

Outcome<void> preflight(const std::filesystem::path& root) {
  NOLDA_TRY(document::read_document(document::sidecar_path(root)));
  return {};
}

Outcome<void> apply_patch(const std::filesystem::path& root, const SidecarPatch& patch) {
  NOLDA_TRY_VOID(document::make_sidecar_folder(root));
  const std::filesystem::path layout = document::sidecar_path(root);
  document::Document doc = NOLDA_TRY(document::read_document(layout));
  if (!patch.positions.empty() || !patch.widths.empty()) {
    json::Object boards = section_of(doc, "boards");
    for (const auto& [key, position] : patch.positions) {
      json::Value entry = boards::board_entry(boards, key);
      entry.set("x", position.x);
      entry.set("y", position.y);
      boards.set(key, std::move(entry));
    }
    for (const auto& [key, width] : patch.widths) {
      json::Value entry = boards::board_entry(boards, key);
      entry.set("w", width);
      boards.set(key, std::move(entry));
    }
    doc.set("boards", json::Value(document::sorted_map(std::move(boards))));
  }
  if (!patch.marks.empty()) {
    json::Object marks = section_of(doc, "autoLayout");
    for (const auto& [key, marked] : patch.marks) {
      if (marked) {
        marks.set(key, true);
      } else {
        marks.remove(key);
      }
    }
    doc.set("autoLayout", json::Value(document::sorted_map(std::move(marks))));
  }
  return document::write_document(layout, std::move(doc));
}

}  // namespace nolda::sidecar::patch
