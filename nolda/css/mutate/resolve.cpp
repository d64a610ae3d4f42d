#include "nolda/css/mutate/resolve.hpp"

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/declarations.hpp"
#include "nolda/css/syntax/cursor.hpp"
#include "nolda/css/variables.hpp"

namespace nolda::css::mutate::resolve {

namespace decl = nolda::css::declarations;
using model::Stylesheet;

namespace {

MutateError refused(OpKind op, const decl::Unwritable& why) {
  return MutateError::refused(op, why.to_string());
}

// What the declaration writers' rules let through but a stylesheet cannot hold: square
// brackets that do not pair up (an open `[` would swallow the `;` and `}` after the
// value), a line break inside a quoted string (CSS ends the string there and the rest
// opens a new one), and `</style`, which ends a style element the sheet may be inlined in.
Result<void, MutateError> ensure_sheet_safe(OpKind op, std::string_view kind,
                                            std::string_view text) {
  if (ascii::find_ci(text, "</style") != std::string_view::npos)
    return fail(MutateError::refused(
        op, fmt::format("the {} {} contains \"</style\", which would end its style element early",
                        kind, decl::quoted_text(text))));
  // Parentheses and square brackets must nest: CSS closes a block only with its own
  // closer, so `[a(]b)` would leave both open.
  std::string open;
  auto ends_early = [&](char c) {
    return fail(
        refused(op, decl::Unwritable{decl::EndsEarly{std::string(text), std::string(kind), c}}));
  };
  using syntax::cursor::Kind;
  syntax::cursor::Cursor cursor(text, syntax::cursor::Syntax{.line_breaks_end_strings = true});
  while (!cursor.done()) {
    const syntax::cursor::Step s = cursor.next();
    if (s.kind == Kind::String && !s.closed && s.end < cursor.end())
      return fail(refused(op, decl::Unwritable{decl::Unterminated{
                                  std::string(text), std::string(kind), decl::Construct::String}}));
    if (s.kind == Kind::Comment && !s.closed) break;  // the writers' rules refuse this
    const char c = text[s.start];
    if (s.kind == Kind::Open) {
      open.push_back(c);
    } else if (s.kind == Kind::Close && c == ')') {
      if (!open.empty() && open.back() == '[') return ends_early(c);
      if (!open.empty()) open.pop_back();
    } else if (s.kind == Kind::Close) {
      if (open.empty() || open.back() != '[') return ends_early(c);
      open.pop_back();
    }
  }
  if (open.find('[') != std::string::npos)
    return fail(MutateError::refused(op, fmt::format("the {} {} ends with an unterminated bracket",
                                                     kind, decl::quoted_text(text))));
  return {};
}

}  // namespace

std::string_view line_ending_of(std::string_view text) {
  return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

Result<void, MutateError> ensure_writable(OpKind op, std::string_view kind, std::string_view text) {
  if (auto ok = decl::ensure_writable("{}", kind, text); !ok) return fail(refused(op, ok.error()));
  return ensure_sheet_safe(op, kind, text);
}

std::optional<std::size_t> first_plain_root(const Stylesheet& sheet) {
  const std::vector<bool> enclosed = variables::enclosed_blocks(sheet);
  for (std::size_t i = 0; i < sheet.blocks.size(); ++i) {
    if (enclosed[i]) continue;
    if (utf8::trim_unicode_whitespace(sheet.text_at(sheet.blocks[i].selector)) == ":root") return i;
  }
  return std::nullopt;
}

Result<std::vector<Edit>, MutateError> delete_declaration(std::string_view source,
                                                          ByteOffset span_start,
                                                          ByteOffset statement_end) {
  const std::size_t lead = decl::whitespace_before(source, span_start).size();
  const ByteOffset start = span_start >= lead ? static_cast<ByteOffset>(span_start - lead) : 0;
  if (statement_end < start) return fail(MutateError{SpanError::inverted(start, statement_end)});
  return std::vector<Edit>{Edit{Span{start, statement_end}, {}}};
}

Result<model::Declaration, MutateError> resolve_declaration(
    const Stylesheet& sheet, const mutation::DeclarationAddress& address, OpKind op) {
  if (address.block >= sheet.blocks.size())
    return fail(MutateError::refused(op, fmt::format("block #{} no longer exists", address.block)));
  const model::Block& block = sheet.blocks[address.block];
  if (address.declaration >= block.declarations.size())
    return fail(
        MutateError::refused(op, fmt::format("declaration #{} no longer exists in block #{}",
                                             address.declaration, address.block)));
  const model::Declaration& d = block.declarations[address.declaration];
  const auto found =
      variables::decoded_custom_property_name(utf8::trim_unicode_whitespace(sheet.text_at(d.name)));
  if (!found)
    return fail(MutateError::refused(op, "the addressed declaration is not a custom property"));
  const auto expected = variables::decoded_custom_property_name(address.name);
  if (!expected)
    return fail(
        MutateError::refused(op, fmt::format("{} is not a custom-property name", address.name)));
  if (*found != *expected)
    return fail(MutateError::refused(
        op,
        fmt::format("the addressed declaration is {}, not the expected {}", *found, *expected)));
  return d;
}

Result<std::string, MutateError> ensure_variable_name(OpKind op, std::string_view name) {
  if (auto ok = ensure_writable(op, "property", name); !ok) return fail(std::move(ok.error()));
  if (auto ok = decl::ensure_property(name); !ok) return fail(refused(op, ok.error()));
  auto decoded = variables::decoded_custom_property_name(name);
  if (!decoded)
    return fail(MutateError::refused(
        op, fmt::format("{} is not one complete custom-property identifier", name)));
  return std::move(*decoded);
}

std::optional<std::string_view> document_colon_spacing(const Stylesheet& sheet) {
  for (const auto& block : sheet.blocks)
    for (const auto& d : block.declarations)
      if (auto s = decl::colon_spacing(sheet.source, d.name.end, d.value.start)) return s;
  return std::nullopt;
}

Result<void, MutateError> ensure_no_variable_conflict(
    const Stylesheet& sheet, std::string_view name,
    std::optional<std::pair<std::size_t, std::size_t>> skip, OpKind op) {
  for (std::size_t b = 0; b < sheet.blocks.size(); ++b) {
    const auto& decls = sheet.blocks[b].declarations;
    for (std::size_t i = 0; i < decls.size(); ++i) {
      if (skip && skip->first == b && skip->second == i) continue;
      const std::string_view written = utf8::trim_unicode_whitespace(sheet.text_at(decls[i].name));
      const auto decoded = variables::decoded_custom_property_name(written);
      if (decoded && *decoded == name)
        return fail(
            MutateError::refused(op, fmt::format("the stylesheet already declares {}", written)));
    }
  }
  return {};
}

Result<std::string, MutateError> splice(std::string_view source, const std::vector<Edit>& edits) {
  if (edits.empty()) return std::string(source);
  for (const auto& e : edits) {
    if (e.span.end > source.size()) return fail(MutateError{error::PastEnd{e.span, source.size()}});
    if (!utf8::is_char_boundary(source, e.span.start))
      return fail(MutateError{error::SpliceBoundary{e.span.start}});
    if (!utf8::is_char_boundary(source, e.span.end))
      return fail(MutateError{error::SpliceBoundary{e.span.end}});
  }
  auto applied = text::edit::apply_edits(source, edits);
  if (!applied) return fail(MutateError{std::move(applied.error())});
  return std::move(*applied);
}

}  // namespace nolda::css::mutate::resolve
