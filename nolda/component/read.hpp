// Component set files: one HTML file in a design-system folder whose single root `div`
// holds the component's variants as its element children, each naming its place in the
// set's variant space with `data-nolda-variant`. Reading checks the file and gives the set
// or the one sentence that says what is wrong; it is a pure read of a parsed page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "nolda/component/axes.hpp"
#include "nolda/component/props.hpp"
#include "nolda/tree/page.hpp"

namespace nolda::component::read {

struct ComponentVariant {
  std::vector<axes::AxisPair> axes;  // sorted as `parse_axes` sorts; empty without a text
  std::optional<std::string> node_id;

  bool operator==(const ComponentVariant&) const = default;
};

struct ComponentSet {
  std::string name;                         // the expected name the set was read with
  std::vector<ComponentVariant> variants;   // document order of the root's element children
  std::vector<props::SetAxis> axes;         // `props::read_axes` of the variants
  std::vector<props::ComponentProp> props;  // strict `props::collect_props` of the variants
  std::optional<std::string> node_id;       // the root element's node id

  bool operator==(const ComponentSet&) const = default;
};

// What reading a set file gives.
struct Set {
  ComponentSet set;
  bool operator==(const Set&) const = default;
};
struct Broken {
  std::string reason;  // one sentence
  bool operator==(const Broken&) const = default;
};
using ComponentRead = std::variant<Set, Broken>;

// Reads the page of a component set file whose file name gives `expected_name`. Checks, in
// this order, the first failing one giving `Broken` with its sentence:
//   "a component file has exactly one root element" (elements among the body's children);
//   "a component file must read cleanly" (the page has an error diagnostic);
//   "a component is static: no <script> and no event handlers";
//   `the root must be <div data-nolda-component-set="{expected}">`;
//   "the set is named {value} but the file is {expected}.html" (value decoded);
//   "either every variant carries data-nolda-variant or the set has exactly one variant";
//   the sentence of `parse_axes` for a variant's axes text;
//   "two variants are {axes text}";
//   the sentence of the strict `collect_props`.
inline constexpr std::string_view kUnclean = "a component file must read cleanly";

ComponentRead read_component_set(const tree::page::Page& page, std::string_view expected_name);

// The (system, name) of a component set file path `design-systems/{system}/components/
// {name}.html` (project-relative, both parts non-empty of a-z, 0-9 and -), or nothing.
std::optional<std::pair<std::string, std::string>> component_path_parts(std::string_view path);

}  // namespace nolda::component::read

namespace nolda::component {
using read::ComponentSet;
}  // namespace nolda::component
