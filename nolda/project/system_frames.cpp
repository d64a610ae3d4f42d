#include "nolda/project/system_frames.hpp"

#include <fmt/format.h>

#include "nolda/component/read.hpp"
#include "nolda/project/examples.hpp"
#include "nolda/project/read_only.hpp"

namespace nolda::project::system_frames {

namespace {

// An example or component page of the project's own design systems.
std::optional<SystemFrame> own_frame(std::string_view path) {
  if (auto example = examples::example_path_parts(path))
    return SystemFrame{std::move(example->system), std::move(example->name), false};
  if (auto component = component::read::component_path_parts(path))
    return SystemFrame{std::move(component->first), std::move(component->second), true};
  return std::nullopt;
}

}  // namespace

std::optional<SystemFrame> system_frame(std::string_view path) {
  if (!read_only::is_read_only_area(path)) return own_frame(path);
  const auto copy = read_only::copy_parts(path);
  if (!copy) return std::nullopt;
  // Inside a copy, the rest of the path reads as it would inside a system folder of the
  // project's own; the stand-in system name is replaced by the copy's place and id.
  const std::size_t rest_at =
      static_cast<std::size_t>(copy->name.data() - path.data()) + copy->name.size() + 1;
  if (rest_at > path.size()) return std::nullopt;
  const std::string own = fmt::format("design-systems/copy/{}", path.substr(rest_at));
  auto frame = own_frame(own);
  if (!frame) return std::nullopt;
  frame->system = fmt::format("{}:{}", copy->kind, copy->name);
  return frame;
}

}  // namespace nolda::project::system_frames
