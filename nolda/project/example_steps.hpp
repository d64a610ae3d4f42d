// The steps of a design system's own history (renaming, duplicating, deleting examples,
// choosing the cover, renaming the system), as the project keeps them. What each step does
// to the files is the example actions' business; here they are plain records, so that the
// project can forget the steps of a design system it removes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace nolda::project::example_steps {

struct Renamed {  // the example file `from` took the path `to`
  std::string from;
  std::string to;
  bool operator==(const Renamed&) const = default;
};
struct Placed {  // the example at `path` appeared (a duplicate) or went to the trash
  std::string path;
  std::string text;  // the file's whole content
  bool operator==(const Placed&) const = default;
};
struct Covered {  // the cover file was rewritten: its content before and after (none: absent)
  std::string path;
  std::optional<std::string> before;
  std::optional<std::string> after;
  bool operator==(const Covered&) const = default;
};
struct Named {  // the design system's own name changed
  std::string before;
  std::string after;
  bool operator==(const Named&) const = default;
};
using ExampleAction = std::variant<Renamed, Placed, Covered, Named>;

struct ExampleStep {
  std::string system;  // the design system's id
  std::uint64_t step = 0;
  bool undone = false;
  ExampleAction action;
  bool operator==(const ExampleStep&) const = default;
};

}  // namespace nolda::project::example_steps
