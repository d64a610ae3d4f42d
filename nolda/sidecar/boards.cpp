#include "nolda/sidecar/boards.hpp"

#include <limits>

#include "nolda/sidecar/document.hpp"

namespace nolda::sidecar::boards {

Widths widths_in(const json::Object& document) {
  Widths out;
  const json::Value* boards = document.find("boards");
  if (boards == nullptr || !boards->is_object()) return out;
  for (const json::Member& m : *boards->as_object()) {
    const json::Value* w = m.value.find("w");
    // `as_u64` holds the non-negative integer kind only: a float never counts.
    const auto width = w != nullptr ? w->as_u64() : std::nullopt;
    if (width && *width >= 1 &&
        *width <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      out.insert_or_assign(m.key, static_cast<std::int32_t>(*width));
  }
  return out;
}

Positions read_boards(const std::filesystem::path& root) {
  return document::with_sidecar(root, [](const document::Document& d) { return positions_in(d); });
}

Widths read_board_widths(const std::filesystem::path& root) {
  return document::with_sidecar(root, [](const document::Document& d) { return widths_in(d); });
}

json::Value board_entry(const json::Object& boards, const std::string& key) {
  const json::Value* entry = boards.find(key);
  if (entry != nullptr && entry->is_object()) return *entry;
  return json::Value::object();
}

Outcome<void> write_boards_retiring(const std::filesystem::path& root, const Positions& positions,
                                    const std::vector<std::string>& retire) {
  NOLDA_TRY_VOID(document::make_sidecar_folder(root));
  const std::filesystem::path layout = document::sidecar_path(root);
  document::Document doc = NOLDA_TRY(document::read_document(layout));
  const json::Value* found = doc.find("boards");
  json::Object boards =
      found != nullptr && found->is_object() ? *found->as_object() : json::Object{};
  for (const auto& [key, position] : positions) {
    json::Value entry = board_entry(boards, key);
    entry.set("x", position.x);
    entry.set("y", position.y);
    boards.set(key, std::move(entry));
  }
  for (const std::string& key : retire) boards.remove(key);
  doc.set("boards", json::Value(document::sorted_map(std::move(boards))));
  return document::write_document(layout, std::move(doc));
}

Outcome<void> forget_boards(const std::filesystem::path& root,
                            const std::vector<std::string>& keys) {
  if (keys.empty()) return {};
  const std::filesystem::path layout = document::sidecar_path(root);
  document::Document doc = NOLDA_TRY(document::read_document(layout));
  json::Value* found = doc.find("boards");
  if (found == nullptr || !found->is_object()) return {};
  json::Object boards = *found->as_object();
  bool removed = false;
  for (const std::string& key : keys) removed = boards.remove(key) || removed;
  if (!removed) return {};
  doc.set("boards", json::Value(document::sorted_map(std::move(boards))));
  return document::write_document(layout, std::move(doc));
}

}  // namespace nolda::sidecar::boards
