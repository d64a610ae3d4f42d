#include "nolda/project/entries.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>

namespace nolda::project::entries {

namespace {

constexpr std::array<std::string_view, 10> kWire = {"page",        "folder",    "frame", "map",
                                                    "component",   "animation", "scene", "vector",
                                                    "publication", "example"};

}  // namespace

std::string_view to_wire(EntryKind kind) {
  switch (kind) {
    case EntryKind::Page:
    case EntryKind::Folder:
    case EntryKind::Frame:
    case EntryKind::Map:
    case EntryKind::Component:
    case EntryKind::Animation:
    case EntryKind::Scene:
    case EntryKind::Vector:
    case EntryKind::Publication:
    case EntryKind::Example:
      return kWire[static_cast<std::size_t>(kind)];
  }
  return {};
}

std::optional<EntryKind> from_wire(std::string_view text) {
  for (std::size_t i = 0; i < kWire.size(); ++i) {
    if (kWire[i] == text) return static_cast<EntryKind>(i);
  }
  return std::nullopt;
}

std::optional<EntryKind> from_number(std::uint8_t value) {
  if (value >= kWire.size()) return std::nullopt;
  return static_cast<EntryKind>(value);
}

json::Value to_json(const ProjectEntry& entry) {
  json::Value out = json::Value::object();
  json::Object& members = *out.as_object();
  members.set("path", json::Value(entry.path));
  members.set("kind", json::Value(std::string(to_wire(entry.kind))));
  members.set("token", json::Value(entry.token));
  if (entry.frame_of) members.set("frameOf", json::Value(*entry.frame_of));
  return out;
}

Stamp stamp_at(int dir, std::string_view name) {
  const std::string owned(name);
  struct stat st {};
  if (::fstatat(dir, owned.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (st.st_mtim.tv_nsec < 0 || st.st_mtim.tv_nsec >= 1'000'000'000 || st.st_size < 0) return {};
  return Stamp{StampValue{static_cast<std::int64_t>(st.st_mtim.tv_sec),
                          static_cast<std::uint32_t>(st.st_mtim.tv_nsec),
                          static_cast<std::uint64_t>(st.st_size)}};
}

Stamp stamp_of(const fs::WalkEntry& entry) {
  if (entry.folder < 0) return {};
  return stamp_at(entry.folder, entry.name());
}

}  // namespace nolda::project::entries
