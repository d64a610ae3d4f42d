// System frames: whether a project-relative path is the page of a design-system example or
// component, and which system and name it belongs to. The example board width, the canvas,
// the copy command, the design-system tab and the component commands all ask it, so the
// answer is exact: a pure function of the path, callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nolda::project::system_frames {

struct SystemFrame {
  // The system's folder name under `design-systems`; for a page inside a read-only copy of
  // a design system "{place}:{id}" (for example "library:brand").
  std::string system;
  std::string name;  // the example's or component's file name without ".html"
  bool is_component = false;
  bool operator==(const SystemFrame&) const = default;
};

// The system frame `path` is, or nothing:
//  - below `.nolda/release-notes`: nothing;
//  - below a design-system copy `.nolda/system-copies/{place}/{id}/`: the rest of the path
//    read as if it stood after `design-systems/{system}/`, with `system` "{place}:{id}";
//  - `design-systems/{system}/examples/{name}.html`: an example (system of a-z, 0-9, "-";
//    a name not beginning with ".");
//  - `design-systems/{system}/components/{name}.html`: a component (both of a-z, 0-9, "-");
//  - anything else: nothing.
std::optional<SystemFrame> system_frame(std::string_view path);

}  // namespace nolda::project::system_frames
