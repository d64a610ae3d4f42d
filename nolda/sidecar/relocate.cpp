#include "nolda/sidecar/relocate.hpp"

#include "nolda/sidecar/document.hpp"

namespace nolda::sidecar::relocate {

Outcome<bool> put_path_entries(const std::filesystem::path& root,
                               const std::vector<PathEntry>& entries) {
  if (entries.empty()) return false;
  const std::filesystem::path layout = document::sidecar_path(root);
  document::Document doc = NOLDA_TRY(document::read_document(layout));
  bool inserted = false;
  for (const PathEntry& entry : entries) {
    json::Value* section = doc.find(entry.section);
    if (section == nullptr) section = &doc.set(entry.section, json::Value::object());
    if (!section->is_object() || section->as_object()->contains(entry.key)) continue;
    section->set(entry.key, entry.value);
    *section = json::Value(document::sorted_map(std::move(*section->as_object())));
    inserted = true;
  }
  if (!inserted) return false;
  NOLDA_TRY_VOID(document::write_document(layout, std::move(doc)));
  return true;
}

}  // namespace nolda::sidecar::relocate
