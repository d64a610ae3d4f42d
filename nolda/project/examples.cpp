#include "nolda/project/examples.hpp"

#include <algorithm>

#include "nolda/core/utf8.hpp"
#include "nolda/fs/safe_file.hpp"
#include "nolda/fs/walk.hpp"
#include "nolda/project/page_events.hpp"
#include "nolda/project/project.hpp"
#include "nolda/project/read_only.hpp"
#include "nolda/project/system_frames.hpp"

namespace nolda::project::examples {

namespace {

constexpr std::string_view kHtml = ".html";
constexpr std::string_view kMp4 = ".mp4";

// Splits at every "/"; stops early (giving more than `limit`) once past `limit` segments.
std::vector<std::string_view> split(std::string_view path, std::size_t limit) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (out.size() <= limit) {
    const std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      out.push_back(path.substr(start));
      break;
    }
    out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

bool listed_name(std::string_view name, bool with_videos) {
  if (name.empty() || name.front() == '.' || !utf8::is_valid(name)) return false;
  if (name.size() > kHtml.size() && name.ends_with(kHtml)) return true;
  return with_videos && name.size() > kMp4.size() && name.ends_with(kMp4);
}

}  // namespace

bool is_system_id(std::string_view id) {
  if (id.empty()) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

std::optional<ExampleParts> example_path_parts(std::string_view path) {
  const auto parts = split(path, 4);
  if (parts.size() != 4) return std::nullopt;
  if (parts[0] != "design-systems" || !is_system_id(parts[1]) || parts[2] != "examples") {
    return std::nullopt;
  }
  const std::string_view file = parts[3];
  if (file.size() <= kHtml.size() || !file.ends_with(kHtml) || file.front() == '.') {
    return std::nullopt;
  }
  return ExampleParts{std::string(parts[1]),
                      std::string(file.substr(0, file.size() - kHtml.size()))};
}

std::vector<std::string> example_names(const std::filesystem::path& system_folder,
                                       bool with_videos) {
  std::vector<std::string> names;
  // The walk refuses an `examples` that is a link or not a folder, and never reports a
  // link as a file; a folder that cannot be read answers the empty list.
  fs::WalkOptions options;
  options.max_depth = 1;
  auto walked = fs::walk(
      system_folder / "examples",
      [&](const fs::WalkEntry& entry) {
        if (entry.type == fs::EntryType::File && listed_name(entry.name(), with_videos)) {
          names.emplace_back(entry.name());
        }
        return fs::Visit::Continue;
      },
      {}, options);
  if (!walked) return {};
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> every_example(const std::filesystem::path& root, std::string_view id) {
  if (!is_system_id(id)) return {};
  const std::filesystem::path system = root / "design-systems" / std::string(id);
  if (!read_only::real_folders(root, system)) return {};
  std::vector<std::string> paths;
  for (const auto& name : example_names(system, false)) {
    paths.push_back("design-systems/" + std::string(id) + "/examples/" + name);
  }
  return paths;
}

bool is_example_file(const std::filesystem::path& root, std::string_view path) {
  const auto parts = example_path_parts(path);
  if (!parts) return false;
  const auto all = every_example(root, parts->system);
  return std::find(all.begin(), all.end(), path) != all.end();
}

std::optional<std::string> refuse_as_owner(std::string_view path) {
  if (example_path_parts(path)) return std::string(kOwnerRefusal);
  return std::nullopt;
}

std::optional<std::uint32_t> example_frame_width(std::string_view path,
                                                 const tree::page::Page& page) {
  const auto frame = system_frames::system_frame(path);
  if (!frame || frame->is_component) return std::nullopt;
  const tree::Document& document = page.document;
  if (document.content_root >= document.nodes.size()) return kDesktopWidth;
  for (tree::NodeRef child : document.node(document.content_root).children()) {
    if (!child.is_element()) continue;
    for (const tree::Attribute& a : child.attributes()) {
      if (a.name != "data-nolda-example") continue;
      // Only the first such attribute of an element counts.
      if (a.raw_value(page.source) == std::optional<std::string_view>("phone")) {
        return kPhoneWidth;
      }
      break;
    }
  }
  return kDesktopWidth;
}

namespace {

std::vector<std::string> open_examples_of(const Project& project, std::string_view id) {
  std::vector<std::string> paths;
  for (const auto& [path, page] : project.pages) {
    const std::optional<ExampleParts> parts = example_path_parts(path);
    if (parts && parts->system == id) paths.push_back(path);
  }
  return paths;
}

}  // namespace

std::vector<events::ProjectEvent> fill_examples(Project& project, std::string_view id) {
  const std::vector<std::string> known = open_examples_of(project, id);
  std::size_t room = known.size() >= kMaxOpenExamples ? 0 : kMaxOpenExamples - known.size();
  std::vector<events::ProjectEvent> arrivals;
  std::vector<std::string> adopted;
  for (const std::string& path : every_example(project.root, id)) {
    if (room == 0) break;
    if (std::find(known.begin(), known.end(), path) != known.end()) continue;
    fs::FsResult<std::string> bytes = fs::read_beneath(project.root, path);
    if (!bytes) continue;
    if (page_events::removal_is_pending(project, path, *bytes)) continue;
    page_events::Taken taken = page_events::take_page(project, path, *bytes);
    if (auto added = project.adopt_page(path); added && added->value_or(0) > 0) {
      adopted.push_back(path);
    }
    arrivals.push_back(page_events::arrival_event(project, std::move(taken)));
    --room;
  }
  if (!adopted.empty()) {
    project.queued_events.emplace_back(events::NodeIdsAdded{std::move(adopted)});
  }
  return arrivals;
}

Result<void, ProjectError> follow_system(Project& project, std::string_view id) {
  for (const std::string& path : open_examples_of(project, id)) {
    if (is_example_file(project.root, path)) continue;
    std::optional<events::ProjectEvent> gone = NOLDA_TRY(page_events::page_gone(project, path));
    if (gone) project.queued_events.push_back(std::move(*gone));
  }
  for (events::ProjectEvent& event : fill_examples(project, id)) {
    project.queued_events.push_back(std::move(event));
  }
  NOLDA_TRY(project.refresh_entries());
  return {};
}

}  // namespace nolda::project::examples
