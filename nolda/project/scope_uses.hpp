// Design-system scope uses: which files a change of a token value reaches.
//
// Design systems keep their tokens as custom properties in `theme.css`: a block scoped to
// `[data-design-system="name"]` defines that system's values, `:root` the theme's. Markup
// chooses a system with a `data-design-system` attribute; everything inside that element,
// and a file that belongs to a system by its path (an example or component page), is in
// that system's context.
//
// A mark is the raw value of a `data-design-system` attribute, as written (character
// references not decoded, not trimmed). A mark list runs from the innermost context
// outwards and ends with the file's home marks; the first mark of the list whose system
// defines a property gives that property, and none means the theme's `:root` gives it.
//
// Everything here is a pure, infallible function of borrowed data and may run on any
// thread.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/css/model.hpp"
#include "nolda/tree/page.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::project::scope_uses {

using Mark = std::string;
// Innermost context first, home marks last.
using MarkList = std::vector<Mark>;
// Ordered element by element, then by length.
using MarkLists = std::set<MarkList>;
using Names = std::set<std::string>;

inline constexpr std::string_view kDesignSystemAttribute = "data-design-system";

// Mark → the custom properties the blocks scoped to it declare. A mark is a key as soon
// as one block is scoped to it, even when that block declares no custom property.
struct Systems {
  std::map<Mark, Names> defined;
  bool operator==(const Systems&) const = default;

  static Systems of(const css::model::Stylesheet& sheet);
  // The first mark of `marks` whose system defines `name`, or nothing (the theme's `:root`).
  std::optional<Mark> giving(const MarkList& marks, std::string_view name) const;
};

// One declaration of the stylesheet whose value uses at least one custom property.
struct ThemeUse {
  // The block's marks: empty for `:root`, one mark for a design-system block, nothing for
  // any other block.
  std::optional<MarkList> scopes;
  // The custom property the declaration defines, decoded; only in a scoped block.
  std::optional<std::string> declares;
  Names uses;  // never empty
  bool operator==(const ThemeUse&) const = default;
};

// One group of uses in a project file, with the contexts they are evaluated in.
struct FileUse {
  Names uses;  // a non-empty subset of the names asked about
  MarkLists scopes;
  bool operator==(const FileUse&) const = default;
};

// The file `file_uses` examines.
struct UsesInput {
  std::string path;                            // project-relative, "/" separators
  const tree::page::Page* page = nullptr;      // the file's parsed page, when it has one
  std::vector<const tree::page::Page*> pages;  // further pages its `<style>` rules reach (frames)
  const tree::page::Page* host = nullptr;      // the page that owns the file when it is a frame
};

// The mark of `node`: the raw value of its first `data-design-system` attribute. An
// attribute without a value, no such attribute, or an index outside the document give
// nothing; an attribute with an empty value gives the empty mark.
std::optional<Mark> mark_of(std::string_view source, const tree::Document& document,
                            tree::NodeIndex node);

// The mark of the page's `body` (the document's content root when it is a `body`
// element), as a list of at most one mark.
MarkList body_mark(const tree::page::Page& page);

// The mark of `node`, then those of its ancestors outwards (unmarked nodes skipped), then
// the home marks.
MarkList marks_of(const tree::page::Page& page, tree::NodeIndex node, const MarkList& home);

// The mark lists of the page's elements. When no element carries the attribute at all,
// only the first element is taken (every element would give the same list); a page
// without elements gives the empty set.
MarkLists marks_in(const tree::page::Page& page, const MarkList& home);

// The file's home marks: the system of a design-system example or component path, then
// the host page's body mark for a frame.
MarkList home_of(const UsesInput& input);

// The declarations of `sheet` that use custom properties, in block order and, within a
// block, declaration order.
std::vector<ThemeUse> theme_uses(const css::model::Stylesheet& sheet);

// Whether `text` can use any of `names` at all: a backslash (an escape may spell any
// name) or one of the names as a substring. The quick test before a file is parsed.
bool may_use(std::string_view text, const Names& names);

// The names of `names` that the texts use through `var()`.
Names uses_of(const std::vector<std::string_view>& texts, const Names& names);

// The raw value texts of the element's attributes that have one, in attribute order.
std::vector<std::string_view> own_css(const tree::page::Page& page, tree::NodeIndex node);

// The raw texts of a `<style>` element's text children, in child order; empty for any
// other element.
std::vector<std::string_view> rule_css(const tree::page::Page& page, tree::NodeIndex node);

// Which of `names` the file uses and in which contexts: per element in index order, its
// own attribute uses, then (for `<style>`) its rule uses.
std::vector<FileUse> file_uses(const UsesInput& input, const Names& names);

}  // namespace nolda::project::scope_uses
