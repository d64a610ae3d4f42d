#include "nolda/tree/content_model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <span>

#include "nolda/tree/optional_end_tags.hpp"

namespace nolda::tree::content_model {

namespace {

using Names = std::span<const std::string_view>;

bool in(Names names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_heading(std::string_view n) {
  return n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6';
}

// Parser rules: parents, the children they keep, and why others are refused.
constexpr std::string_view kRowParents[] = {"tr"};
constexpr std::string_view kRowChildren[] = {"td", "th", "script", "template"};
constexpr std::string_view kTableParents[] = {"table", "thead", "tbody", "tfoot"};
constexpr std::string_view kTableChildren[] = {"tr",      "td",       "th",      "col",
                                               "thead",   "tbody",    "tfoot",   "script",
                                               "caption", "colgroup", "template"};
constexpr std::string_view kSelectParents[] = {"select"};
constexpr std::string_view kSelectChildren[] = {"hr", "option", "optgroup", "script", "template"};
constexpr std::string_view kColgroupParents[] = {"colgroup"};
constexpr std::string_view kColgroupChildren[] = {"col", "template"};

struct ParserRow {
  Names parents;
  Names allowed;
  std::string_view reason;
};
constexpr ParserRow kParserRows[] = {
    {kRowParents, kRowChildren, "a table row keeps only cells"},
    {kTableParents, kTableChildren, "a table context foster-parents anything but table parts"},
    {kSelectParents, kSelectChildren, "a select keeps only option, optgroup and hr children"},
    {kColgroupParents, kColgroupChildren, "a table colgroup keeps only col"},
};

// Parents with a fixed list of children, in the order the sentence names them.
constexpr std::string_view kDlChildren[] = {"dd", "div", "dt"};
constexpr std::string_view kLiChildren[] = {"li"};
constexpr std::string_view kPictureChildren[] = {"img", "source"};

struct ListRow {
  std::string_view parent;
  Names allowed;
};
constexpr ListRow kListRows[] = {
    {"dl", kDlChildren},           {"menu", kLiChildren}, {"ol", kLiChildren},
    {"picture", kPictureChildren}, {"ul", kLiChildren},
};

// Parents that cannot hold children at all.
constexpr std::string_view kEmptyParents[] = {
    "area", "base",   "br",    "col", "embed",  "hr",     "img",   "input",    "link",
    "meta", "source", "track", "wbr", "iframe", "script", "style", "textarea", "title"};

// Parents that take phrasing content only.
constexpr std::string_view kPhrasingParents[] = {
    "abbr", "b",       "button", "caption", "cite", "code", "dfn",  "dt",    "em",    "figcaption",
    "h1",   "h2",      "h3",     "h4",      "h5",   "h6",   "i",    "kbd",   "label", "legend",
    "mark", "option",  "output", "p",       "q",    "s",    "samp", "small", "span",  "strong",
    "sub",  "summary", "sup",    "th",      "time", "u",    "var"};

// Phrasing content.
constexpr std::string_view kPhrasing[] = {
    "a",        "abbr",   "audio",  "b",        "bdi",      "bdo",   "br",   "button",   "canvas",
    "cite",     "code",   "data",   "datalist", "del",      "dfn",   "em",   "embed",    "i",
    "iframe",   "img",    "input",  "ins",      "kbd",      "label", "map",  "mark",     "meter",
    "noscript", "object", "output", "picture",  "progress", "q",     "ruby", "s",        "samp",
    "select",   "small",  "span",   "strong",   "sub",      "sup",   "svg",  "template", "textarea",
    "time",     "u",      "var",    "video",    "wbr"};

static_assert(std::size(kEmptyParents) == 18);
static_assert(std::size(kPhrasingParents) == 37);
static_assert(std::size(kPhrasing) == 50);

}  // namespace

std::optional<std::string> parser_refusal(std::string_view parent, std::string_view child) {
  if (tree::optional_end_tags::closed_by_start_tag(parent, child)) {
    return fmt::format(
        "a <{0}> cannot contain a <{1}> — HTML would end the <{0}> at the drop; nothing was "
        "written",
        parent, child);
  }
  std::optional<std::string_view> reason;
  if (is_heading(parent)) {
    if (is_heading(child)) reason = "a heading start tag closes an open heading";
  } else {
    for (const ParserRow& row : kParserRows) {
      if (!in(row.parents, parent)) continue;
      if (!in(row.allowed, child)) reason = row.reason;
      break;
    }
  }
  if (!reason) return std::nullopt;
  return fmt::format("a <{}> cannot contain a <{}> — {}; nothing was written", parent, child,
                     *reason);
}

std::optional<std::string> refusal(std::string_view parent, std::string_view child) {
  if (in(kEmptyParents, parent)) {
    const bool vowel =
        !parent.empty() && std::string_view("aeiou").find(parent[0]) != std::string_view::npos;
    return fmt::format("{} <{}> cannot contain anything; nothing was written", vowel ? "an" : "a",
                       parent);
  }
  if (auto sentence = parser_refusal(parent, child)) return sentence;
  for (const ListRow& row : kListRows) {
    if (row.parent != parent) continue;
    if (in(row.allowed, child)) return std::nullopt;
    std::string list;
    for (std::string_view a : row.allowed) {
      if (!list.empty()) list += ", ";
      list += fmt::format("<{}>", a);
    }
    return fmt::format("a <{}> can only contain {}; nothing was written", parent, list);
  }
  if (in(kPhrasingParents, parent) && !in(kPhrasing, child)) {
    return fmt::format(
        "a <{}> can only contain phrasing content, and <{}> is not; nothing was written", parent,
        child);
  }
  return std::nullopt;
}

}  // namespace nolda::tree::content_model
