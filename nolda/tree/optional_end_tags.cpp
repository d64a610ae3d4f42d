#include "nolda/tree/optional_end_tags.hpp"

#include <algorithm>

namespace nolda::tree::optional_end_tags {

namespace {

template <std::size_t N>
bool in(const std::array<std::string_view, N>& set, std::string_view name) {
  return std::find(set.begin(), set.end(), name) != set.end();
}

// Start tags that end an open `p`.
constexpr std::array<std::string_view, 30> kClosesP = {
    "address",    "article", "aside",  "blockquote", "details", "div",  "dl",   "fieldset",
    "figcaption", "figure",  "footer", "form",       "h1",      "h2",   "h3",   "h4",
    "h5",         "h6",      "header", "hgroup",     "hr",      "main", "menu", "nav",
    "ol",         "p",       "pre",    "section",    "table",   "ul"};

bool is_row_group(std::string_view n) { return n == "tbody" || n == "thead" || n == "tfoot"; }

}  // namespace

bool is_void(std::string_view name) {
  // Every void name is 2 to 6 bytes long; most tag names are rejected by the length or
  // first letter before any comparison.
  if (name.size() < 2 || name.size() > 6) return false;
  switch (name[0]) {
    case 'a':
      return name == "area";
    case 'b':
      return name == "base" || name == "br";
    case 'c':
      return name == "col";
    case 'e':
      return name == "embed";
    case 'h':
      return name == "hr";
    case 'i':
      return name == "img" || name == "input";
    case 'l':
      return name == "link";
    case 'm':
      return name == "meta";
    case 's':
      return name == "source";
    case 't':
      return name == "track";
    case 'w':
      return name == "wbr";
    default:
      return false;
  }
}

bool is_raw_text(std::string_view name) {
  if (name.size() < 5 || name.size() > 8) return false;
  return name == "script" || name == "style" || name == "textarea" || name == "title";
}

bool may_omit_end_tag(std::string_view name) { return in(kOptionalEndTags, name); }

bool closed_by_some_start_tag(std::string_view open) { return in(kClosedByStartTags, open); }

bool closed_by_start_tag(std::string_view open, std::string_view start) {
  if (open.empty() || open.size() > 8) return false;
  if (open == "p") return in(kClosesP, start);
  if (open == "li") return start == "li";
  if (open == "dt" || open == "dd") return start == "dt" || start == "dd";
  if (open == "rt" || open == "rp") return start == "rt" || start == "rp";
  if (open == "td" || open == "th") {
    return start == "td" || start == "th" || start == "tr" || is_row_group(start);
  }
  if (open == "tr") return start == "tr" || is_row_group(start);
  if (is_row_group(open)) return is_row_group(start);
  if (open == "head") return start == "body";
  if (open == "option") return start == "option" || start == "optgroup";
  if (open == "optgroup") return start == "optgroup";
  if (open == "caption" || open == "colgroup") {
    return start == "tr" || is_row_group(start) || start == "caption" || start == "colgroup";
  }
  return false;
}

}  // namespace nolda::tree::optional_end_tags
