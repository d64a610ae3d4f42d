#include "nolda/tree/page.hpp"

#include <fmt/format.h>

#include <utility>

#include "nolda/core/utf8.hpp"
#include "nolda/css/decl_scanner.hpp"
#include "nolda/text/lines.hpp"
#include "nolda/tree/build.hpp"

namespace nolda::tree::page {

namespace {

// Whether the source holds nothing once any number of U+FEFF at its start are skipped and
// ASCII whitespace is ignored. Other Unicode whitespace counts as content.
bool is_empty_page(std::string_view s) {
  std::size_t i = 0;
  while (s.size() - i >= 3 && s.compare(i, 3, "\xEF\xBB\xBF") == 0) i += 3;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') return false;
  }
  return true;
}

// Whether the check below could find anything in a style value, so that the scanner must
// run: the value holds a comment (whose text sits between a name and its value and may
// hold a colon), or a colon that is followed, after white space, by the end of the text or
// by anything that is not plainly the start of a value (";", "!important", ...). Without
// either, every declaration with a colon has a value; most style values are like that.
bool may_lack_a_value(std::string_view v) {
  if (v.find("/*") != std::string_view::npos) return true;
  for (std::size_t i = v.find(':'); i != std::string_view::npos; i = v.find(':', i + 1)) {
    std::size_t j = i + 1;
    while (j < v.size() && css::decl_scanner::is_css_space(v[j])) ++j;
    if (j == v.size()) return true;
    const auto c = static_cast<unsigned char>(v[j]);
    const bool value_start = c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '#' || c == '.' || c == '-' ||
                             c == '+' || c == '\'' || c == '"' || c == '(' || c == '%' ||
                             c == '_' || c == ',';
    if (!value_start) return true;
  }
  return false;
}

}  // namespace

std::string_view Page::text(Span s) const {
  if (!s.fits(source.size())) return {};
  return std::string_view(source).substr(s.start, s.end - s.start);
}

void invalid_declarations(std::string_view source, const tree::Document& document,
                          Findings& findings) {
  const tree::Nodes& nodes = document.nodes;
  // The interned name `style`, if any element has such an attribute at all.
  std::optional<tree::NameId> style_name;
  for (tree::NameId id = 1; id < nodes.name_count(); ++id) {
    if (nodes.name(id) == "style") {
      style_name = id;
      break;
    }
  }
  if (!style_name) return;
  const std::span<const tree::NodeRecord> records = nodes.records();
  const std::span<const tree::AttributeRecord> attributes = nodes.attribute_records();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].kind != tree::NodeKind::Element) continue;
    const std::uint32_t end = i + 1 < records.size()
                                  ? records[i + 1].first_attribute
                                  : static_cast<std::uint32_t>(attributes.size());
    const tree::AttributeRecord* style = nullptr;
    for (std::uint32_t k = records[i].first_attribute; k < end; ++k) {
      if (attributes[k].name() == *style_name) {
        style = &attributes[k];
        break;
      }
    }
    if (style == nullptr || (style->form & tree::AttributeRecord::kHasValue) == 0 ||
        !style->value.fits(source.size()))
      continue;
    const std::string_view raw = source.substr(style->value.start, style->value.length());
    if (!may_lack_a_value(raw)) continue;
    for (const css::decl_scanner::Declaration& d :
         css::decl_scanner::scan_declarations(raw, style->value.start)) {
      if (!d.value.empty()) continue;
      // The stretch between the name and the value must hold the colon.
      const std::size_t from = d.name.end;
      const std::size_t to = d.value.start;
      if (from >= to || to > source.size()) continue;
      if (source.substr(from, to - from).find(':') == std::string_view::npos) continue;
      if (findings.full()) {
        findings.count(d.span, Severity::Error);
        continue;
      }
      std::string_view name;
      if (d.name.fits(source.size()) && utf8::is_char_boundary(source, d.name.start) &&
          utf8::is_char_boundary(source, d.name.end)) {
        name = source.substr(d.name.start, d.name.end - d.name.start);
      }
      findings.add(Diagnostic{fmt::format("the declaration `{}` has no value", name), std::nullopt,
                              d.span, Severity::Error});
    }
  }
}

std::vector<Diagnostic> invalid_declarations(std::string_view source,
                                             const tree::Document& document) {
  Findings findings;
  invalid_declarations(source, document, findings);
  return std::move(findings).finish();
}

ParseOutcome<Page> Page::parse(std::string&& source) {
  Page page;
  page.source = std::move(source);
  const std::string_view text = page.source;

  Findings findings;
  page.document = tree::build::read(text, findings);
  if (text.size() <= text::parse::kMaxSourceBytes) {
    if (is_empty_page(text)) {
      findings.add(Diagnostic{"the file is empty or whitespace-only", std::nullopt,
                              Span::empty_at(0), Severity::Error});
    }
    invalid_declarations(text, page.document, findings);
  }

  ParseOutcome<Page> out;
  out.diagnostics = text::lines::with_lines(std::move(findings).finish(), text);
  page.clean = true;
  for (const Diagnostic& d : out.diagnostics)
    if (d.is_error()) page.clean = false;
  out.value = std::move(page);
  return out;
}

ParseOutcome<Page> Page::parse(std::string_view source) { return parse(std::string(source)); }

}  // namespace nolda::tree::page
