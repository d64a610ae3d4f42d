#include "nolda/page/page_copy.hpp"

#include <fmt/format.h>

#include <array>
#include <unordered_map>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/syntax/cursor.hpp"
#include "nolda/css/syntax/tokenizer.hpp"
#include "nolda/page/id_source.hpp"
#include "nolda/page/references.hpp"
#include "nolda/text/edit.hpp"
#include "nolda/tree/page.hpp"

namespace nolda::page::page_copy {

namespace {

namespace refs = page::references;
namespace css_syntax = css::syntax;

// The reference attributes, looked at in this order on every element.
constexpr std::array<std::string_view, 19> kReferenceAttributes = {"action",
                                                                   "archive",
                                                                   "background",
                                                                   "cite",
                                                                   "codebase",
                                                                   "data",
                                                                   "formaction",
                                                                   "href",
                                                                   "imagesrcset",
                                                                   "itemid",
                                                                   "longdesc",
                                                                   "manifest",
                                                                   "ping",
                                                                   "poster",
                                                                   "src",
                                                                   "srcset",
                                                                   "xlink:href",
                                                                   "data-composition-src",
                                                                   "data-nolda-scene-src"};

PageCopyError failure(auto kind) { return PageCopyError{std::move(kind)}; }

Error outside_root(std::string_view reference) {
  return Error(fmt::format("{} resolves outside the project root", reference));
}

bool is_css_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A page that reads with no error at all, or nothing.
std::optional<tree::page::Page> read_clean(std::string_view source) {
  auto outcome = tree::page::Page::parse(source);
  if (!outcome.value || !outcome.clean() || !outcome.value->clean) return std::nullopt;
  return std::move(*outcome.value);
}

// The value text of an attribute that has one.
std::optional<std::string_view> value_of(const tree::Attribute& a, std::string_view source) {
  if (!a.value_span) return std::nullopt;
  return a.raw_value(source);
}

// Whether an id can stand bare in an attribute selector: a CSS identifier. Node ids hold
// only lower-case letters and digits, so it is one exactly when it starts with a letter.
bool reads_as_identifier(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return (id[0] >= 'a' && id[0] <= 'z') || (id[0] >= 'A' && id[0] <= 'Z') || id[0] == '_';
}

}  // namespace

std::string PageCopyError::to_string() const {
  struct Visitor {
    std::string operator()(const NotCleanlyParsed&) const {
      return "the source Page is not cleanly parsed";
    }
    std::string operator()(const BaseHref&) const {
      return "a Page with <base href> cannot be copied or moved";
    }
    std::string operator()(const Reference& e) const { return e.message; }
    std::string operator()(const NoFreshId&) const { return "could not mint a fresh node id"; }
    std::string operator()(const Unwritable& e) const {
      return "the prepared Page could not be written: " + e.sentence;
    }
  };
  return std::visit(Visitor{}, kind);
}

std::string_view folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

Result<std::string, Error> relocated_reference(std::string_view reference,
                                               std::string_view source_folder,
                                               std::string_view destination_folder,
                                               const std::vector<Rename>& renames) {
  if (!refs::is_relative_url(reference)) return std::string(reference);

  if (!renames.empty()) {
    const std::optional<std::string> resolved =
        refs::relative_path(source_folder, std::string_view(), reference);
    if (!resolved) return fail(outside_root(reference));
    const std::size_t cut = resolved->find_first_of("#?");
    const std::string_view whole = *resolved;
    const std::string_view path = whole.substr(0, std::min(cut, whole.size()));
    const std::string_view suffix =
        cut == std::string_view::npos ? std::string_view() : whole.substr(cut);
    const Rename* best = nullptr;
    for (const Rename& r : renames) {
      const std::string_view old_path = r.old_path;
      const bool matches =
          path == old_path || (path.size() > old_path.size() && path.starts_with(old_path) &&
                               path[old_path.size()] == '/');
      if (matches && (best == nullptr || old_path.size() >= best->old_path.size())) best = &r;
    }
    if (best != nullptr) {
      std::string target = best->new_path;
      target += path.substr(best->old_path.size());
      target += suffix;
      std::optional<std::string> out =
          refs::relative_path(std::string_view(), destination_folder, target);
      if (!out) return fail(outside_root(reference));
      return std::move(*out);
    }
  }

  std::optional<std::string> out =
      refs::relative_path(source_folder, destination_folder, reference);
  if (!out) return fail(outside_root(reference));
  return std::move(*out);
}

Result<RewrittenCss, Error> rewrite_css(std::string_view css, std::string_view source_folder,
                                        std::string_view destination_folder,
                                        const std::vector<Rename>& renames) {
  static constexpr std::string_view kUrl = "url(";
  static constexpr std::string_view kImport = "@import ";
  RewrittenCss out;
  out.text.reserve(css.size());
  std::size_t pos = 0;
  const std::size_t n = css.size();
  while (true) {
    const std::size_t url = css.find(kUrl, pos);
    const std::size_t import = css.find(kImport, pos);
    if (url == std::string_view::npos && import == std::string_view::npos) {
      out.text.append(css.substr(pos));
      break;
    }
    const bool is_url = url < import;
    const std::size_t at = is_url ? url : import;
    const std::string_view token = is_url ? kUrl : kImport;
    out.text.append(css.substr(pos, at - pos));
    out.text.append(token);
    pos = at + token.size();

    std::size_t start = pos;
    while (start < n && is_css_space(css[start])) ++start;
    // `@import url(...)`: the url is a token of its own, taken by the next pass.
    if (!is_url && css.substr(start).starts_with(kUrl)) continue;
    out.text.append(css.substr(pos, start - pos));
    pos = start;

    std::size_t end = n;
    using css_syntax::cursor::Cursor;
    const auto quoted = Cursor(css, css_syntax::cursor::kQuotesOnly, pos).next();
    if (quoted.kind == css_syntax::cursor::Kind::String) {
      out.text += css[pos];
      ++pos;
      // The closing quote stays for the next pass.
      end = quoted.closed ? quoted.end - 1 : n;
    } else if (is_url) {
      end = css.find(')', pos);
    } else {
      end = css.find_first_of("\n ;", pos);
    }
    if (end == std::string_view::npos) end = n;

    const std::string_view reference = css.substr(pos, end - pos);
    std::string relocated =
        NOLDA_TRY(relocated_reference(reference, source_folder, destination_folder, renames));
    if (relocated != reference) ++out.changed;
    out.text.append(relocated);
    pos = end;
  }
  return out;
}

RewrittenCss rename_id_selectors(std::string_view css,
                                 const std::vector<std::pair<std::string, std::string>>& renamed) {
  RewrittenCss out;
  if (renamed.empty() || css.find('[') == std::string_view::npos) {
    out.text = std::string(css);
    return out;
  }
  std::unordered_map<std::string_view, std::string_view> lookup;
  for (const auto& [old_id, new_id] : renamed) lookup.emplace(old_id, new_id);

  using css_syntax::TokenKind;
  const std::vector<css_syntax::Token> tokens = css_syntax::tokenize(css).tokens;
  const auto text = [&](const css_syntax::Token& t) {
    return css.substr(t.start, t.end - t.start);
  };
  const auto is = [&](std::size_t i, TokenKind kind) {
    return i < tokens.size() && tokens[i].kind == kind;
  };

  std::vector<Edit> edits;
  for (std::size_t i = 0; i + 4 < tokens.size(); ++i) {
    if (tokens[i].kind != TokenKind::LeftBracket) continue;
    if (!is(i + 1, TokenKind::Ident) ||
        ascii::lower(css_syntax::token_name(css, tokens[i + 1])) != page::node_id::kAttributeName)
      continue;
    if (!is(i + 2, TokenKind::Delim) || text(tokens[i + 2]) != "=") continue;

    // The value: one string, or a bare run of tokens with nothing between them.
    std::size_t k = i + 3;
    Span value;
    bool quoted = false;
    if (tokens[k].kind == TokenKind::String) {
      if ((tokens[k].flags & css_syntax::kUnterminated) != 0 || tokens[k].end - tokens[k].start < 2)
        continue;
      value = Span{tokens[k].start + 1, tokens[k].end - 1};
      quoted = true;
      ++k;
    } else {
      const std::size_t first = k;
      while (k < tokens.size() && tokens[k].kind != TokenKind::RightBracket &&
             tokens[k].kind != TokenKind::Eof &&
             (k == first || tokens[k - 1].end == tokens[k].start))
        ++k;
      if (k == first) continue;
      value = Span{tokens[first].start, tokens[k - 1].end};
    }
    // An optional case flag, then the closing bracket.
    if (is(k, TokenKind::Ident)) {
      const std::string flag = ascii::lower(text(tokens[k]));
      if (flag != "i" && flag != "s") continue;
      ++k;
    }
    if (!is(k, TokenKind::RightBracket)) continue;

    const auto found = lookup.find(css.substr(value.start, value.length()));
    if (found == lookup.end()) continue;
    const std::string_view new_id = found->second;
    if (quoted || reads_as_identifier(new_id)) {
      edits.push_back(Edit::make(value, new_id));
    } else {
      edits.push_back(Edit{value, fmt::format("\"{}\"", new_id)});
    }
    i = k;
  }
  out.changed = edits.size();
  auto applied = text::edit::apply_edits(css, edits);
  // The edits replace disjoint token spans, so applying them cannot fail; should it ever,
  // the text is left as it was rather than half renamed.
  if (!applied) {
    out.text = std::string(css);
    out.changed = 0;
    return out;
  }
  out.text = std::move(*applied);
  return out;
}

namespace {

// The folders a page moves between and the renames its references follow.
struct Relocation {
  std::string_view from;
  std::string_view to;
  const std::vector<Rename>& renames;
};

PageCopyError reference_failure(const Error& error) { return failure(Reference{error.message}); }

// Whether the page has a `<base href>`, which would change what its relative references mean.
bool has_base_href(const tree::Document& document) {
  for (const tree::NodeData& node : document.nodes) {
    if (!node.is_element() || node.name != "base") continue;
    for (const tree::Attribute& a : node.attributes)
      if (a.name == "href") return true;
  }
  return false;
}

// The value of the reference attribute `name` with each reference it lists relocated (some,
// such as `srcset`, list several), or nothing when none of them changes.
Result<std::optional<std::string>, Error> relocated_value(std::string_view name,
                                                          std::string_view value,
                                                          const Relocation& move) {
  std::string rebuilt;
  bool changed = false;
  std::size_t pos = 0;
  for (std::string_view piece : refs::split_multi_url(name, value)) {
    const std::size_t at = value.find(piece, pos);
    if (at == std::string_view::npos) continue;
    const std::string relocated =
        NOLDA_TRY(relocated_reference(piece, move.from, move.to, move.renames));
    rebuilt.append(value.substr(pos, at - pos));
    rebuilt.append(relocated);
    changed = changed || relocated != piece;
    pos = at + piece.size();
  }
  if (!changed) return std::nullopt;
  rebuilt.append(value.substr(std::min(pos, value.size())));
  return rebuilt;
}

// The edits that relocate what an element's attributes refer to: its reference attributes,
// then the CSS of its `style` attribute.
Result<void, PageCopyError> relocate_attributes(tree::NodeRef element, std::string_view source,
                                                const Relocation& move, std::vector<Edit>& edits) {
  for (std::string_view name : kReferenceAttributes) {
    const std::optional<tree::Attribute> attribute = element.attribute(name);
    if (!attribute) continue;
    const std::optional<std::string_view> value = value_of(*attribute, source);
    if (!value) continue;
    auto relocated = relocated_value(name, *value, move);
    if (!relocated) return fail(reference_failure(relocated.error()));
    if (*relocated) edits.push_back(Edit{*attribute->value_span, std::move(**relocated)});
  }

  if (const std::optional<tree::Attribute> style = element.attribute("style")) {
    if (const std::optional<std::string_view> value = value_of(*style, source)) {
      auto rewritten = rewrite_css(*value, move.from, move.to, move.renames);
      if (!rewritten) return fail(reference_failure(rewritten.error()));
      if (rewritten->changed > 0)
        edits.push_back(Edit{*style->value_span, std::move(rewritten->text)});
    }
  }
  return {};
}

// A style sheet of the page with its references relocated; written once every new id is
// known, since a sheet may name elements that come after it.
struct Sheet {
  Span span;
  RewrittenCss css;
};

// The sheets a `style` element holds, relocated.
Result<void, PageCopyError> gather_sheets(tree::NodeRef style, const tree::page::Page& page,
                                          const Relocation& move, std::vector<Sheet>& sheets) {
  for (const tree::NodeRef child : style.children()) {
    if (child.kind() != tree::NodeKind::RawText) continue;
    auto rewritten = rewrite_css(page.text(child.span()), move.from, move.to, move.renames);
    if (!rewritten) return fail(reference_failure(rewritten.error()));
    sheets.push_back(Sheet{child.span(), std::move(*rewritten)});
  }
  return {};
}

// Gives an element that carries a node id a fresh one, in none of `taken` (which it joins),
// and notes the old id with its replacement.
Result<void, PageCopyError> renew_id(tree::NodeRef element, std::string_view source,
                                     const page::id_source::NodeIdSource& ids,
                                     page::node_id::IdSet& taken, std::vector<Edit>& edits,
                                     std::vector<std::pair<std::string, std::string>>& renamed) {
  const std::optional<tree::Attribute> id_attribute =
      element.attribute(page::node_id::kAttributeName);
  if (!id_attribute) return {};
  const std::optional<std::string_view> old_id = value_of(*id_attribute, source);
  if (!old_id) return {};
  // Draws are validated as well as checked against the taken set: a failing generator
  // (which gives an empty text) ends the copy here instead of writing a broken id.
  auto fresh = page::node_id::mint(ids, taken);
  if (!fresh) return fail(failure(NoFreshId{}));
  edits.push_back(Edit::make(*id_attribute->value_span, *fresh));
  renamed.emplace_back(std::string(*old_id), std::move(*fresh));
  return {};
}

// The edits that write the relocated sheets, their id selectors following the renamed ids;
// a sheet that nothing changes is left as it stands.
void write_sheets(std::vector<Sheet>& sheets,
                  const std::vector<std::pair<std::string, std::string>>& renamed,
                  std::vector<Edit>& edits) {
  for (Sheet& sheet : sheets) {
    RewrittenCss with_ids = rename_id_selectors(sheet.css.text, renamed);
    if (sheet.css.changed > 0 || with_ids.changed > 0)
      edits.push_back(Edit{sheet.span, std::move(with_ids.text)});
  }
}

}  // namespace

Result<Prepared, PageCopyError> prepare_with_ids(std::string_view source,
                                                 std::string_view source_path,
                                                 std::string_view destination_path,
                                                 const page::node_id::IdSet* taken_ids,
                                                 const std::vector<Rename>& renames) {
  const std::optional<tree::page::Page> read = read_clean(source);
  if (!read) return fail(failure(NotCleanlyParsed{}));
  const tree::page::Page& page = *read;
  const tree::Document& document = page.document;
  if (has_base_href(document)) return fail(failure(BaseHref{}));

  const Relocation move{folder_of(source_path), folder_of(destination_path), renames};
  page::node_id::IdSet taken = taken_ids != nullptr ? *taken_ids : page::node_id::IdSet();
  for (const tree::NodeData& node : document.nodes)
    if (node.id) taken.emplace(*node.id);
  const page::id_source::RandomIdSource ids;

  std::vector<Sheet> sheets;
  std::vector<Edit> edits;
  Prepared prepared;
  for (const tree::NodeRef element : document.node_refs()) {
    if (!element.is_element()) continue;
    NOLDA_TRY_VOID(relocate_attributes(element, page.source, move, edits));
    if (element.name() == "style") NOLDA_TRY_VOID(gather_sheets(element, page, move, sheets));
    if (taken_ids != nullptr)
      NOLDA_TRY_VOID(renew_id(element, page.source, ids, taken, edits, prepared.renamed_ids));
  }
  write_sheets(sheets, prepared.renamed_ids, edits);

  auto applied = text::edit::apply_edits(page.source, edits);
  if (!applied) return fail(failure(Unwritable{applied.error().to_string()}));
  if (!read_clean(*applied)) return fail(failure(NotCleanlyParsed{}));
  prepared.source = std::move(*applied);
  return prepared;
}

Result<std::string, PageCopyError> prepare(std::string_view source, std::string_view source_path,
                                           std::string_view destination_path,
                                           const page::node_id::IdSet* taken_ids,
                                           const std::vector<Rename>& renames) {
  Prepared prepared =
      NOLDA_TRY(prepare_with_ids(source, source_path, destination_path, taken_ids, renames));
  return std::move(prepared.source);
}

Result<std::string, PageCopyError> prepare_page_move(std::string_view source,
                                                     std::string_view source_path,
                                                     std::string_view destination_path,
                                                     const std::optional<Rename>& rename) {
  std::vector<Rename> renames;
  if (rename) renames.push_back(*rename);
  return prepare(source, source_path, destination_path, nullptr, renames);
}

}  // namespace nolda::page::page_copy
