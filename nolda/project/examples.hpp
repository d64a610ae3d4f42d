// Example pages of the design systems kept in a project: HTML files in the `examples`
// folder of a system folder `design-systems/{id}/`. The project opens them like pages,
// at most `kMaxOpenExamples` per system.
//
// An example path has exactly four segments: `design-systems`, a system id (one or more of
// a-z, 0-9, -), `examples` and a file name that ends in ".html", is longer than that and
// does not begin with ".". The example name is the file name without ".html".
//
// Listing never fails: a folder that is missing, is a symbolic link or cannot be read
// gives an empty list, and entries that cannot be read are skipped. Nothing here keeps
// state; every function may run on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/project/error.hpp"
#include "nolda/project/events.hpp"
#include "nolda/tree/page.hpp"

namespace nolda::project {
struct Project;
}  // namespace nolda::project

namespace nolda::project::examples {

inline constexpr std::size_t kMaxOpenExamples = 24;

inline constexpr std::string_view kOwnerRefusal =
    "A system's design holds no frames of its own. Duplicate it to make another.";

// Board widths of an example frame: marked as a phone design, and otherwise.
inline constexpr std::uint32_t kPhoneWidth = 390;
inline constexpr std::uint32_t kDesktopWidth = 1280;

struct ExampleParts {
  std::string system;  // the system id
  std::string name;    // the file name without ".html"
  bool operator==(const ExampleParts&) const = default;
};

// Whether `id` is a valid system id: non-empty, only a-z, 0-9 and -.
bool is_system_id(std::string_view id);

// The system id and example name of an example path, or nothing.
std::optional<ExampleParts> example_path_parts(std::string_view path);

// The sorted file names in the `examples` folder of the system folder `system_folder`:
// regular files (not links) with UTF-8 names that do not begin with "." and end in ".html"
// (or, when `with_videos`, ".mp4"), longer than the ending alone. Empty unless `examples`
// is a real folder.
std::vector<std::string> example_names(const std::filesystem::path& system_folder,
                                       bool with_videos);

// The sorted example paths `design-systems/{id}/examples/{name}.html` of system `id` in the
// project at `root`; empty for an invalid id or when a folder on the way is not a real
// folder.
std::vector<std::string> every_example(const std::filesystem::path& root, std::string_view id);

// Whether `path` is an example path whose file exists as a regular file inside the real
// `examples` folder of a real system folder.
bool is_example_file(const std::filesystem::path& root, std::string_view path);

// The refusal for making `path` the owner of new frames: the owner sentence for an example
// page, nothing otherwise.
std::optional<std::string> refuse_as_owner(std::string_view path);

// The board width of a design-system example frame: 390 when a top-level element of the
// page carries `data-nolda-example` with exactly the value "phone", else 1280; nothing when
// `path` is no example page (a component page included).
std::optional<std::uint32_t> example_frame_width(std::string_view path,
                                                 const tree::page::Page& page);

// Opens the examples of system `id` not open yet, in name order, while fewer than
// `kMaxOpenExamples` of the system's are open; each gets the node ids it lacks. Answers
// their arrival events; queues one `NodeIdsAdded` naming the pages that got ids. A file
// that cannot be read, or that the working copy is about to remove, is passed over.
std::vector<events::ProjectEvent> fill_examples(Project& project, std::string_view id);

// Brings the open examples of system `id` in step with its folder: pages whose file is no
// longer an example close (their events queued), then `fill_examples` (its events queued),
// then the entries are refreshed. Fails with the error of a page's going or of the refresh.
Result<void, ProjectError> follow_system(Project& project, std::string_view id);

}  // namespace nolda::project::examples
