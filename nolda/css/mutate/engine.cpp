#include "nolda/css/mutate/engine.hpp"

#include "nolda/core/utf8.hpp"
#include "nolda/css/declarations.hpp"
#include "nolda/css/mutate/resolve.hpp"
#include "nolda/css/variables.hpp"
#include "nolda/text/text.hpp"

namespace nolda::css::mutate::engine {

namespace decl = nolda::css::declarations;
using model::Stylesheet;

namespace {

// `declaration`'s own separator, else the sheet's, else ": ".
std::string separator_near(const Stylesheet& sheet, const model::Declaration& d) {
  if (auto own = decl::colon_spacing(sheet.source, d.name.end, d.value.start))
    return std::string(*own);
  return separator_of(sheet);
}

Result<void, MutateError> refuse_unwritable(OpKind op, Result<void, decl::Unwritable> r) {
  if (!r) return fail(MutateError::refused(op, r.error().to_string()));
  return {};
}

}  // namespace

std::string separator_of(const Stylesheet& sheet) {
  return std::string(resolve::document_colon_spacing(sheet).value_or(": "));
}

Result<std::vector<Edit>, MutateError> Engine::add_declaration(const Indent& indent,
                                                               const Stylesheet& sheet,
                                                               const model::Block& block,
                                                               std::string_view name,
                                                               std::string_view value) const {
  constexpr OpKind op = OpKind::AddDeclaration;
  for (auto d = block.declarations.rbegin(); d != block.declarations.rend(); ++d)
    if (decl::property_matches(sheet.text_at(d->name), name))
      return fail(MutateError::refused(op, fmt::format("this block already declares {}", name)));
  NOLDA_TRY(resolve::ensure_writable(op, "property", name));
  NOLDA_TRY(refuse_unwritable(op, decl::ensure_property(name)));
  NOLDA_TRY(resolve::ensure_writable(op, "value", value));

  if (!block.declarations.empty()) {
    const model::Declaration& last = block.declarations.back();
    const std::string_view lead = decl::whitespace_before(sheet.source, last.span.start);
    const std::string sep = separator_near(sheet, last);
    const std::string text = last.terminated ? fmt::format("{}{}{}{};", lead, name, sep, value)
                                             : fmt::format(";{}{}{}{}", lead, name, sep, value);
    return std::vector<Edit>{Edit{Span::empty_at(last.statement.end), text}};
  }
  const auto [before, after] = empty_block_padding(indent, sheet.source, block.body);
  const std::string text =
      fmt::format("{}{}{}{};{}", before, name, separator_of(sheet), value, after);
  return std::vector<Edit>{Edit{Span::empty_at(block.body.start + 1), text}};
}

std::vector<Edit> Engine::create_root_block(const Indent& indent, const Stylesheet& sheet,
                                            std::string_view name, std::string_view value) const {
  const std::string_view source = sheet.source;
  const std::string_view eol = resolve::line_ending_of(source);
  const bool at_line_start = source.empty() || source.back() == '\n' || source.back() == '\r';
  const std::string text = fmt::format("{}:root {{{}{}{}{}{};{}}}{}", at_line_start ? "" : eol, eol,
                                       indent.unit(), name, separator_of(sheet), value, eol, eol);
  return {Edit{Span::empty_at(text::span::saturate(source.size())), text}};
}

Result<std::vector<Edit>, MutateError> Engine::set_declaration_value(std::string_view source,
                                                                     Span value,
                                                                     std::string_view new_value,
                                                                     OpKind op) const {
  // A span that is not a slice of the source cannot be replaced faithfully: planning
  // against an empty "current value" would insert beside the old bytes instead.
  if (value.start > value.end || value.end > source.size())
    return fail(MutateError{error::PastEnd{value, source.size()}});
  if (!utf8::is_char_boundary(source, value.start))
    return fail(MutateError{error::SpliceBoundary{value.start}});
  if (!utf8::is_char_boundary(source, value.end))
    return fail(MutateError{error::SpliceBoundary{value.end}});
  const std::string_view current = source.substr(value.start, value.length());
  if (current == new_value) return std::vector<Edit>{};
  NOLDA_TRY(resolve::ensure_writable(op, "value", new_value));
  auto single = text::edit::compute_single_edit(current, new_value);
  if (!single) return fail(MutateError{single.error()});
  if (!*single) return std::vector<Edit>{};
  Edit e = std::move(**single);
  const std::uint64_t start = std::uint64_t{e.span.start} + value.start;
  const std::uint64_t end = std::uint64_t{e.span.end} + value.start;
  auto shifted = Span::make(start, end);
  if (!shifted) return fail(MutateError{shifted.error()});
  e.span = *shifted;
  return std::vector<Edit>{std::move(e)};
}

Result<std::vector<Edit>, MutateError> Engine::rename_declaration(const Stylesheet& sheet,
                                                                  const model::Declaration& d,
                                                                  std::string_view new_name,
                                                                  OpKind op) const {
  const std::string sep = separator_near(sheet, d);
  const std::string_view lead = decl::whitespace_before(sheet.source, d.span.start);
  const std::string_view old_value = sheet.text_at(d.value);
  const std::string_view tail = sheet.text_at(Span{d.value.end, d.span.end});
  const std::string moved = d.terminated
                                ? fmt::format("{}{}{}{}{};", lead, new_name, sep, old_value, tail)
                                : fmt::format(";{}{}{}{}{}", lead, new_name, sep, old_value, tail);
  std::vector<Edit> edits =
      NOLDA_TRY(set_declaration_value(sheet.source, d.value, fmt::format("var({})", new_name), op));
  edits.push_back(Edit{Span::empty_at(d.statement.end), moved});
  return edits;
}

std::pair<std::string, std::string> Engine::empty_block_padding(const Indent& indent,
                                                                std::string_view source,
                                                                Span body) const {
  std::string_view inside;
  if (body.start < body.end && body.end <= source.size() && body.length() >= 2)
    inside = source.substr(body.start + 1, body.length() - 2);
  if (inside.find('\n') == std::string_view::npos) return {" ", " "};
  const std::string_view eol = resolve::line_ending_of(inside);
  const std::size_t brace = std::min<std::size_t>(body.start, source.size());
  // The line holding the `{` starts just after the line feed before it.
  std::size_t line_start = 0;
  if (brace > 0) {
    const std::size_t newline = source.rfind('\n', brace - 1);
    if (newline != std::string_view::npos) line_start = newline + 1;
  }
  std::size_t end = line_start;
  while (end < source.size() && (source[end] == ' ' || source[end] == '\t')) ++end;
  return {fmt::format("{}{}{}", eol, source.substr(line_start, end - line_start), indent.unit()),
          std::string()};
}

std::string Engine::insert_after_the_last(
    std::string_view lead, std::string_view separator,
    const std::vector<std::pair<std::string, std::string>>& pairs) const {
  std::string out;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) out += ';';
    out += fmt::format("{}{}{}{}", lead, pairs[i].first, separator, pairs[i].second);
  }
  return out;
}

Result<Planned, MutateError> Engine::apply(const Indent& indent, const Stylesheet& sheet,
                                           const mutation::VariableMutation& m) const {
  const OpKind op = mutation::kind_of(m);
  if (!sheet.clean) return fail(MutateError{error::Unparsed{op}});

  std::vector<Edit> edits;
  if (const auto* create = std::get_if<mutation::Create>(&m)) {
    const std::string decoded = NOLDA_TRY(resolve::ensure_variable_name(op, create->name));
    NOLDA_TRY(resolve::ensure_writable(op, "value", create->value));
    NOLDA_TRY(resolve::ensure_no_variable_conflict(sheet, decoded, std::nullopt, op));
    if (const auto root = resolve::first_plain_root(sheet)) {
      edits = NOLDA_TRY(
          add_declaration(indent, sheet, sheet.blocks[*root], create->name, create->value));
    } else {
      edits = create_root_block(indent, sheet, create->name, create->value);
    }
  } else if (const auto* set = std::get_if<mutation::Set>(&m)) {
    const model::Declaration d = NOLDA_TRY(resolve::resolve_declaration(sheet, set->address, op));
    edits = NOLDA_TRY(set_declaration_value(sheet.source, d.value, set->value, op));
  } else if (const auto* rename = std::get_if<mutation::Rename>(&m)) {
    const model::Declaration d =
        NOLDA_TRY(resolve::resolve_declaration(sheet, rename->address, op));
    const std::string decoded = NOLDA_TRY(resolve::ensure_variable_name(op, rename->new_name));
    NOLDA_TRY(resolve::ensure_no_variable_conflict(
        sheet, decoded, std::make_pair(rename->address.block, rename->address.declaration), op));
    if (decoded == variables::decoded_custom_property_name(rename->address.name))
      return fail(MutateError::refused(
          op, fmt::format("{} names the variable being renamed", rename->new_name)));
    edits = NOLDA_TRY(rename_declaration(sheet, d, rename->new_name, op));
  } else {
    const auto& del = std::get<mutation::Delete>(m);
    const model::Declaration d = NOLDA_TRY(resolve::resolve_declaration(sheet, del.address, op));
    edits = NOLDA_TRY(resolve::delete_declaration(sheet.source, d.span.start, d.statement.end));
  }
  std::string text = NOLDA_TRY(resolve::splice(sheet.source, edits));
  return Planned{std::move(edits), std::move(text)};
}

}  // namespace nolda::css::mutate::engine
