#include "nolda/page/page_style.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <utility>

#include "nolda/core/utf8.hpp"
#include "nolda/css/model.hpp"
#include "nolda/page/html_safety.hpp"
#include "nolda/text/text.hpp"

namespace nolda::page::page_style {

namespace {

using tree::NodeData;
using tree::NodeIndex;
using tree::NodeKind;

constexpr std::string_view kBlockStart = "<style data-nolda-motion>";
constexpr std::string_view kBlockEnd = "</style>";

std::unexpected<Error> refuse(std::string_view sentence) {
  return fail_with(std::string(sentence));
}

bool contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

// Whether `text` could end a style element's raw text or open a comment around it: an end
// tag of any name and case, or a comment marker.
bool could_leave_the_block(std::string_view text) {
  return contains(text, "</") || contains(text, "<!--") || contains(text, "-->");
}

bool starts_statement_run(std::string_view text) {
  return text.starts_with("@import") || text.starts_with("@charset");
}

// Where the style block's content lies in the source.
struct Block {
  NodeIndex index = 0;
  Span start_tag;
  Span content;  // from the first Text/RawText child to the last; empty after the start tag
  Span span;     // the whole element
  std::size_t end_kind = 0;  // which alternative of EndTag
};

Block block_of(const tree::Document& document, NodeIndex index) {
  const NodeData& node = document.nodes[index];
  Block b{index, node.start_tag, Span::empty_at(node.start_tag.end), node.span,
          node.end_tag.kind.index()};
  bool any = false;
  for (std::optional<NodeIndex> at = node.first_child; at && *at < document.nodes.size();
       at = document.nodes[*at].next_sibling) {
    const NodeData& c = document.nodes[*at];
    if (c.kind != NodeKind::Text && c.kind != NodeKind::RawText) continue;
    if (!any) b.content.start = c.span.start;
    b.content.end = c.span.end;
    any = true;
  }
  return b;
}

// Every `style` element carrying the block attribute, in document order.
std::vector<NodeIndex> motion_blocks(const tree::Document& document) {
  std::vector<NodeIndex> out;
  for (std::size_t i = 0; i < document.nodes.size(); ++i) {
    const NodeData& n = document.nodes[i];
    if (n.kind != NodeKind::Element || n.name != "style") continue;
    for (const tree::Attribute& a : n.attributes) {
      if (a.name == kMotionAttribute) {
        out.push_back(tree::to_node_index(i));
        break;
      }
    }
  }
  return out;
}

// The leading white space of the first line that holds anything else; empty when every
// line is blank.
std::string_view first_line_indentation(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const std::string_view rest = utf8::trim_start(line);
    if (!utf8::trim_end(rest).empty()) return line.substr(0, line.size() - rest.size());
    start = end + 1;
  }
  return {};
}

// The content with the import line placed (step one of the plan).
std::string place_import(std::string_view content, std::string_view line) {
  const std::string_view trimmed = utf8::trim_start(content);
  if (utf8::trim_end(trimmed).empty()) return fmt::format("\n{}\n", line);
  const std::size_t first = content.size() - trimmed.size();
  const std::string_view indent = indentation_before(content, first);
  std::string out(content);
  if (!starts_statement_run(trimmed)) {
    out.insert(first, fmt::format("{}\n{}", line, indent));
    return out;
  }
  // Follow the leading `@import`/`@charset` statements; each ends at its next ";".
  std::size_t after = content.size();
  std::size_t at = first;
  while (true) {
    const std::size_t semi = content.find(';', at);
    if (semi == std::string_view::npos) {
      after = content.size();
      break;
    }
    after = semi + 1;
    const std::string_view rest = utf8::trim_start(content.substr(after));
    if (!starts_statement_run(rest)) break;
    at = content.size() - rest.size();
  }
  out.insert(after, fmt::format("\n{}{}", indent, line));
  return out;
}

// The content with the CSS texts appended (step two of the plan).
std::string append_texts(std::string content, const std::vector<std::string_view>& texts) {
  if (!content.ends_with('\n')) content.push_back('\n');
  const std::string indent(first_line_indentation(content));
  for (std::string_view t : texts) {
    content += indent;
    content += t;
    content.push_back('\n');
  }
  return content;
}

std::string with_content(std::string_view source, Span content, std::string_view text) {
  std::string out;
  out.reserve(source.size() - content.length() + text.size());
  out.append(source.substr(0, content.start));
  out.append(text);
  out.append(source.substr(content.end));
  return out;
}

// Reads the planned page again and checks that its one style block has the planned start
// tag, content and end: CSS that ended the element early would show here.
bool block_where_planned(std::string_view new_source, Span start_tag, Span content,
                         std::size_t end_kind, ByteOffset end) {
  const ParseOutcome<tree::page::Page> again = tree::page::Page::parse(new_source);
  const tree::Document& document = again.value->document;
  const std::vector<NodeIndex> blocks = motion_blocks(document);
  if (blocks.size() != 1) return false;
  const Block b = block_of(document, blocks.front());
  return b.start_tag == start_tag && b.content == content && b.end_kind == end_kind &&
         b.span.end == end;
}

Result<std::optional<PlannedStyles>, Error> add_to_block(const tree::page::Page& page,
                                                         NodeIndex index,
                                                         std::optional<std::string> import,
                                                         std::vector<std::string_view> texts) {
  const std::string_view source = page.source;
  const Block block = block_of(page.document, index);
  if (!block.content.fits(source.size()) || !block.span.fits(source.size()))
    return refuse(kUnsafeText);
  if (page::html_safety::in_foreign_content(page.document, page.document.nodes[index])) {
    // Inside SVG or MathML a browser reads the block's text as markup.
    for (std::string_view t : texts)
      if (contains(t, "<")) return refuse(kUnsafeText);
  }
  const std::string_view old_content = source.substr(block.content.start, block.content.length());

  if (import && has_line(old_content, *import)) import.reset();
  std::erase_if(texts, [&](std::string_view t) { return has_line(old_content, t); });
  if (!import && texts.empty()) return std::optional<PlannedStyles>();

  const std::string placed = import ? place_import(old_content, *import) : std::string(old_content);
  const std::string appended = texts.empty() ? placed : append_texts(placed, texts);
  if (parses_cleanly(old_content) && !parses_cleanly(appended)) return refuse(kNotClean);

  const std::string first = with_content(source, block.content, placed);
  const std::string second = with_content(source, block.content, appended);
  const std::vector<Edit> to_first = NOLDA_TRY(optional_edit(source, first));
  const std::vector<Edit> to_second = NOLDA_TRY(optional_edit(first, second));
  auto composed = text::edit::compose(source, to_first, to_second);
  if (!composed) return fail_with(composed.error().to_string());
  auto applied = text::edit::apply_edits(source, *composed);
  if (!applied) return fail_with(applied.error().to_string());

  // The block's end moves by what the content grew (a blank content may also shrink).
  const std::uint64_t content_end = block.content.start + std::uint64_t{appended.size()};
  const std::uint64_t block_end =
      std::uint64_t{block.span.end} - old_content.size() + appended.size();
  if (content_end > text::span::kMaxOffset || block_end > text::span::kMaxOffset)
    return refuse(kUnsafeText);
  const Span planned_content{block.content.start, static_cast<ByteOffset>(content_end)};
  if (!block_where_planned(*applied, block.start_tag, planned_content, block.end_kind,
                           static_cast<ByteOffset>(block_end)))
    return refuse(kUnsafeText);
  return std::optional<PlannedStyles>(PlannedStyles{std::move(*applied), std::move(*composed)});
}

Result<std::optional<PlannedStyles>, Error> add_new_block(
    const tree::page::Page& page, const std::optional<std::string>& import,
    const std::vector<std::string_view>& texts) {
  const std::string_view source = page.source;
  std::vector<std::string_view> lines;
  if (import) lines.push_back(*import);
  lines.insert(lines.end(), texts.begin(), texts.end());
  if (lines.empty()) return std::optional<PlannedStyles>();
  const std::string content = fmt::format("\n{}\n", fmt::join(lines, "\n"));
  if (!parses_cleanly(content)) return refuse(kNotClean);

  const tree::Document& document = page.document;
  std::optional<NodeIndex> target;
  if (!document.nodes.empty()) {
    for (std::optional<NodeIndex> at = document.nodes[0].first_child;
         at && *at < document.nodes.size(); at = document.nodes[*at].next_sibling) {
      if (document.nodes[*at].kind == NodeKind::Element) {
        target = *at;
        break;
      }
    }
  }
  if (!target) return refuse(kNoElement);
  const ByteOffset at = document.nodes[*target].span.start;
  if (at > source.size()) return refuse(kNoElement);

  const std::string inserted =
      fmt::format("{}{}{}\n{}", kBlockStart, content, kBlockEnd, indentation_before(source, at));
  std::string wanted;
  wanted.reserve(source.size() + inserted.size());
  wanted.append(source.substr(0, at));
  wanted.append(inserted);
  wanted.append(source.substr(at));

  auto single = text::edit::compute_single_edit(source, wanted);
  if (!single) return fail_with(single.error().to_string());
  if (!*single) return refuse(kNothingChanged);
  std::vector<Edit> edits{std::move(**single)};
  auto applied = text::edit::apply_edits(source, edits);
  if (!applied) return fail_with(applied.error().to_string());

  const std::uint64_t content_start = std::uint64_t{at} + kBlockStart.size();
  const std::uint64_t content_end = content_start + content.size();
  const std::uint64_t block_end = content_end + kBlockEnd.size();
  if (block_end > text::span::kMaxOffset) return refuse(kUnsafeText);
  const Span start_tag{at, static_cast<ByteOffset>(content_start)};
  const Span planned_content{static_cast<ByteOffset>(content_start),
                             static_cast<ByteOffset>(content_end)};
  constexpr std::size_t kExplicit = tree::EndTag{tree::EndTag::Explicit{}}.kind.index();
  if (!block_where_planned(*applied, start_tag, planned_content, kExplicit,
                           static_cast<ByteOffset>(block_end)))
    return refuse(kUnsafeText);
  return std::optional<PlannedStyles>(PlannedStyles{std::move(*applied), std::move(edits)});
}

}  // namespace

std::string import_line(std::string_view path) { return fmt::format("@import url('{}');", path); }

Result<std::optional<PlannedStyles>, Error> add_styles(const tree::page::Page& page,
                                                       const PageStyles& styles) {
  std::optional<std::string> import;
  if (styles.import_path) {
    const std::string_view p = *styles.import_path;
    if (p.empty() || p.find_first_of("\n\r')\\") != std::string_view::npos ||
        could_leave_the_block(p))
      return refuse(kBadImportPath);
    import = import_line(p);
  }

  std::vector<std::string_view> texts;
  for (const std::string& raw : styles.css) {
    const std::string_view t = utf8::trim_unicode_whitespace(raw);
    if (t.empty()) continue;
    if (could_leave_the_block(t)) return refuse(kUnsafeText);
    if (std::find(texts.begin(), texts.end(), t) == texts.end()) texts.push_back(t);
  }

  const std::vector<NodeIndex> blocks = motion_blocks(page.document);
  if (blocks.size() > 1) return refuse(kSeveralBlocks);
  if (blocks.size() == 1) return add_to_block(page, blocks.front(), std::move(import), texts);
  return add_new_block(page, import, texts);
}

bool parses_cleanly(std::string_view css) { return css::model::Stylesheet::parse(css).clean(); }

std::string_view indentation_before(std::string_view text, std::size_t offset) {
  const std::size_t at = std::min(offset, text.size());
  const std::size_t feed = text.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t start = (feed == std::string_view::npos || feed >= at) ? 0 : feed + 1;
  const std::string_view run = text.substr(start, at - start);
  for (char c : run)
    if (c != ' ' && c != '\t') return {};
  return run;
}

bool has_line(std::string_view text, std::string_view candidate) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (utf8::trim_unicode_whitespace(line) == candidate) return true;
    start = end + 1;
  }
  return false;
}

Result<std::vector<Edit>, Error> optional_edit(std::string_view old_text,
                                               std::string_view new_text) {
  auto single = text::edit::compute_single_edit(old_text, new_text);
  if (!single) return fail_with(single.error().to_string());
  std::vector<Edit> out;
  if (*single) out.push_back(std::move(**single));
  return out;
}

}  // namespace nolda::page::page_style
