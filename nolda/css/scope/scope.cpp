#include "nolda/css/scope/scope.hpp"

#include <algorithm>
#include <limits>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/model.hpp"
#include "nolda/css/scope/keyframes.hpp"
#include "nolda/css/scope/selectors.hpp"
#include "nolda/css/scope/verify.hpp"
#include "nolda/css/syntax/at_rules.hpp"
#include "nolda/css/syntax/cursor.hpp"
#include "nolda/css/syntax/preludes.hpp"

namespace nolda::css::scope {
namespace {

using syntax::preludes::at_rule_parts;
using syntax::preludes::split_selector_list;
using utf8::trim_unicode_whitespace;

syntax::at_rules::Scoping scoping_of(std::string_view name) {
  return syntax::at_rules::find(name).scoping;
}

// Scoping's text knows strings, comments, escapes and both kinds of brackets.
constexpr syntax::cursor::Syntax kSheetSyntax{};

// A plain byte of the cursor's text, one of `bytes`.
bool plain(const syntax::cursor::Step& s, std::string_view text, std::string_view bytes) {
  return s.kind == syntax::cursor::Kind::Byte &&
         bytes.find(text[s.start]) != std::string_view::npos;
}

// `text` without the quotes at either end, however many.
std::string_view without_quotes(std::string_view text) {
  while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  return text;
}

// The keyframes name of a keyframes block: the rest of its comment-free prelude, without
// quotes at either end.
std::string keyframes_name(std::string_view prelude) {
  const std::string clean = without_comments(prelude);
  return std::string(without_quotes(at_rule_parts(clean).rest));
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// The state of one `scope_sheet` run.
struct Run {
  std::string_view text;
  const SheetScope& scope;
  Scoped scoped;

  Result<void, ScopeError> collect_keyframes(const std::vector<Item>& list);
  Result<void, ScopeError> emit(const Item& item, bool top_level, std::vector<std::string>& out);
  void emit_style_rule(const StyleRule& rule, bool top_level, std::vector<std::string>& out);
  Result<void, ScopeError> emit_group(const AtBlock& group, std::vector<std::string>& out);
  void emit_keyframes(const AtBlock& rule, std::vector<std::string>& out);
  Result<void, ScopeError> emit_statement(const AtStatement& statement,
                                          std::vector<std::string>& out);
  void emit_lone_root(std::string_view block, std::vector<std::string>& out);
  void add_font_face(const AtBlock& rule);
};

Result<void, ScopeError> Run::collect_keyframes(const std::vector<Item>& list) {
  for (const Item& item : list) {
    if (const auto* s = std::get_if<AtStatement>(&item)) {
      if (s->name == "import") return fail(ScopeError{ScopeError::Import{line_of(text, s->start)}});
      continue;
    }
    const auto* b = std::get_if<AtBlock>(&item);
    if (b == nullptr) continue;
    switch (scoping_of(b->name)) {
      case syntax::at_rules::Scoping::Descend: {
        const auto inner = items(text, b->body);
        if (!inner) return fail(ScopeError{ScopeError::NotCss{}});
        if (auto r = collect_keyframes(*inner); !r) return r;
        break;
      }
      case syntax::at_rules::Scoping::Keyframes: {
        std::string name = keyframes_name(b->prelude);
        std::string renamed = scope.prefix + name;
        scoped.keyframes.insert_or_assign(std::move(name), std::move(renamed));
        break;
      }
      case syntax::at_rules::Scoping::FontFace:
      case syntax::at_rules::Scoping::LeaveOut:
        break;
    }
  }
  return {};
}

void Run::emit_lone_root(std::string_view block, std::vector<std::string>& out) {
  std::vector<std::string> kept;
  for (std::string& declaration : declarations(block.substr(1, block.size() - 2))) {
    const std::size_t colon = declaration.find(':');
    if (colon != std::string::npos) {
      const std::string_view name =
          trim_unicode_whitespace(std::string_view(declaration).substr(0, colon));
      if (name.size() >= 2 && name.starts_with("--")) {
        scoped.variables.emplace_back(
            std::string(name),
            std::string(trim_unicode_whitespace(std::string_view(declaration).substr(colon + 1))));
        continue;
      }
    }
    kept.push_back(std::move(declaration));
  }
  if (kept.empty()) return;
  out.push_back(scope.selector + " { " + join(kept, "; ") + "; }");
}

void Run::add_font_face(const AtBlock& rule) {
  std::string family;
  for (const std::string& declaration : declarations(rule.body)) {
    const std::size_t colon = declaration.find(':');
    if (colon == std::string::npos) continue;
    const std::string_view name =
        trim_unicode_whitespace(std::string_view(declaration).substr(0, colon));
    if (!ascii::equals_ci(name, "font-family")) continue;
    family = std::string(
        without_quotes(trim_unicode_whitespace(std::string_view(declaration).substr(colon + 1))));
    break;
  }
  scoped.font_faces.emplace_back(std::move(family),
                                 std::string(trim_unicode_whitespace(rule.whole)));
}

Result<void, ScopeError> Run::emit(const Item& item, bool top_level,
                                   std::vector<std::string>& out) {
  if (const auto* rule = std::get_if<StyleRule>(&item)) {
    emit_style_rule(*rule, top_level, out);
    return {};
  }
  if (const auto* b = std::get_if<AtBlock>(&item)) {
    switch (scoping_of(b->name)) {
      case syntax::at_rules::Scoping::Descend:
        return emit_group(*b, out);
      case syntax::at_rules::Scoping::Keyframes:
        emit_keyframes(*b, out);
        return {};
      case syntax::at_rules::Scoping::FontFace:
        add_font_face(*b);
        return {};
      case syntax::at_rules::Scoping::LeaveOut:
        scoped.left_out.push_back(leave_out(text, b->start, b->whole));
        return {};
    }
    return {};
  }
  return emit_statement(std::get<AtStatement>(item), out);
}

void Run::emit_style_rule(const StyleRule& rule, bool top_level, std::vector<std::string>& out) {
  const std::string prelude = without_comments(rule.prelude);
  const std::vector<std::string_view> selectors = split_selector_list(prelude);
  if (top_level && selectors.size() == 1 && ascii::equals_ci(selectors[0], ":root")) {
    emit_lone_root(rule.block, out);
    return;
  }
  std::vector<std::string> forms;
  for (const std::string_view selector : selectors) {
    for (std::string& form : selectors::scope_selector(selector, scope.selector)) {
      forms.push_back(std::move(form));
    }
  }
  std::string scoped_rule = join(forms, ", ");
  scoped_rule += ' ';
  scoped_rule += rule.block;
  out.push_back(std::move(scoped_rule));
}

// A grouping rule keeps its prelude (comments dropped, layer names prefixed) around the
// scoped rules inside it.
Result<void, ScopeError> Run::emit_group(const AtBlock& group, std::vector<std::string>& out) {
  const auto inner = items(text, group.body);
  if (!inner) return fail(ScopeError{ScopeError::NotCss{}});
  std::vector<std::string> rules;
  for (const Item& i : *inner) {
    if (auto r = emit(i, false, rules); !r) return r;
  }
  std::string prelude = without_comments(group.prelude);
  if (group.name == "layer") {
    const std::string_view rest = at_rule_parts(prelude).rest;
    if (!rest.empty()) prelude = "@layer " + prefixed_layers(rest, scope.prefix);
  }
  out.push_back(prelude + " {\n" + join(rules, "\n") + "\n}");
  return {};
}

void Run::emit_keyframes(const AtBlock& rule, std::vector<std::string>& out) {
  const auto found = scoped.keyframes.find(keyframes_name(rule.prelude));
  const std::string_view renamed =
      found == scoped.keyframes.end() ? std::string_view() : std::string_view(found->second);
  std::string renamed_rule = "@" + rule.name + " ";
  renamed_rule += renamed;
  renamed_rule += " {";
  renamed_rule += rule.body;
  renamed_rule += '}';
  out.push_back(std::move(renamed_rule));
}

Result<void, ScopeError> Run::emit_statement(const AtStatement& statement,
                                             std::vector<std::string>& out) {
  if (statement.name == "import")
    return fail(ScopeError{ScopeError::Import{line_of(text, statement.start)}});
  if (statement.name == "charset") return {};
  if (statement.name == "layer") {
    const std::string clean = without_comments(statement.whole);
    std::string_view rest = at_rule_parts(clean).rest;
    while (!rest.empty() && rest.back() == ';') rest.remove_suffix(1);
    out.push_back("@layer " + prefixed_layers(rest, scope.prefix) + ";");
    return {};
  }
  scoped.left_out.push_back(leave_out(text, statement.start, statement.whole));
  return {};
}

}  // namespace

std::uint32_t line_of(std::string_view text, std::size_t offset) {
  const std::size_t upto = std::min(offset, text.size());
  const auto feeds =
      static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + upto, '\n'));
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(feeds + 1, kMax));
}

std::optional<std::vector<Item>> items(std::string_view text, std::string_view stretch) {
  const std::size_t base = static_cast<std::size_t>(stretch.data() - text.data());
  const std::size_t end = base + stretch.size();
  std::vector<Item> out;
  std::size_t i = base;
  while (true) {
    // White space and comments between items.
    while (true) {
      const std::string_view rest = utf8::trim_start(text.substr(i, end - i));
      i = end - rest.size();
      if (i + 1 < end && text[i] == '/' && text[i + 1] == '*') {
        i = syntax::cursor::comment_end(text, i, end);
        continue;
      }
      break;
    }
    if (i >= end) return out;

    const std::size_t start = i;
    std::size_t stop = end;
    syntax::cursor::Cursor head(text, kSheetSyntax, start, end);
    while (!head.done()) {
      const syntax::cursor::Step s = head.next();
      if (s.depth == 0 && plain(s, text, "{;")) {
        stop = s.start;
        break;
      }
    }
    if (stop == end) return std::nullopt;

    const std::string_view raw_prelude = text.substr(start, stop - start);
    const std::string_view prelude = trim_unicode_whitespace(raw_prelude);
    const bool at = prelude.starts_with('@');
    if (text[stop] == ';') {
      out.emplace_back(AtStatement{start, at ? at_rule_parts(prelude).name : std::string(),
                                   text.substr(start, stop + 1 - start)});
      i = stop + 1;
      continue;
    }

    std::size_t close = end;
    std::uint32_t braces = 0;
    syntax::cursor::Cursor body(text, kSheetSyntax, stop, end);
    while (!body.done()) {
      const syntax::cursor::Step s = body.next();
      if (plain(s, text, "{")) {
        ++braces;
      } else if (plain(s, text, "}")) {
        if (braces <= 1) {
          close = s.start;
          break;
        }
        --braces;
      }
    }
    if (close == end) return std::nullopt;

    const std::string_view block = text.substr(stop, close + 1 - stop);
    if (at) {
      out.emplace_back(AtBlock{start, at_rule_parts(prelude).name, raw_prelude,
                               text.substr(stop + 1, close - stop - 1),
                               text.substr(start, close + 1 - start)});
    } else {
      out.emplace_back(StyleRule{start, raw_prelude, block});
    }
    i = close + 1;
  }
}

std::string without_comments(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find("/*", i);
    if (open == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    const std::size_t close = text.find("*/", open + 2);
    if (close == std::string_view::npos) break;
    out.push_back(' ');
    i = close + 2;
  }
  return std::string(trim_unicode_whitespace(out));
}

std::vector<std::string> declarations(std::string_view body) {
  const std::string clean = without_comments(body);
  std::vector<std::string> out;
  auto push = [&](std::size_t from, std::size_t to) {
    const std::string_view part =
        trim_unicode_whitespace(std::string_view(clean).substr(from, to - from));
    if (!part.empty()) out.emplace_back(part);
  };
  // Comments are gone already.
  std::size_t from = 0;
  syntax::cursor::Cursor cursor(
      clean, syntax::cursor::Syntax{.comments = false, .square_brackets = false});
  while (!cursor.done()) {
    const syntax::cursor::Step s = cursor.next();
    if (s.depth == 0 && plain(s, clean, ";")) {
      push(from, s.start);
      from = s.end;
    }
  }
  if (from < clean.size()) push(from, clean.size());
  return out;
}

LeftOut leave_out(std::string_view text, std::size_t start, std::string_view whole) {
  std::string_view excerpt = trim_unicode_whitespace(whole);
  excerpt = excerpt.substr(0, excerpt.find('\n'));
  if (excerpt.ends_with('\r')) excerpt.remove_suffix(1);
  while (excerpt.ends_with('{')) excerpt.remove_suffix(1);
  excerpt = trim_unicode_whitespace(excerpt);
  // The first 60 characters: cut at the start of the 61st.
  std::size_t cut = 0;
  for (std::size_t count = 0; cut < excerpt.size() && count < 60; ++count) {
    cut += std::max<std::size_t>(1, utf8::decode_at(excerpt, cut).length);
  }
  return LeftOut{std::string(excerpt.substr(0, cut)), line_of(text, start)};
}

std::string prefixed_layers(std::string_view list, std::string_view prefix) {
  std::vector<std::string> names;
  std::size_t from = 0;
  while (from <= list.size()) {
    std::size_t comma = list.find(',', from);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string_view part = trim_unicode_whitespace(list.substr(from, comma - from));
    if (!part.empty()) names.push_back(std::string(prefix) + std::string(part));
    from = comma + 1;
  }
  return join(names, ", ");
}

Result<Scoped, ScopeError> scope_sheet(std::string_view text, const SheetScope& scope) {
  {
    const auto read = model::Stylesheet::parse(text);
    if (!read.value || !read.value->clean) return fail(ScopeError{ScopeError::NotCss{}});
  }
  // A byte-order mark at the start is no part of the first rule: left in, it would be glued
  // into the first selector, which would then match nothing.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const std::string_view body =
      text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
  const auto top = items(text, body);
  if (!top) return fail(ScopeError{ScopeError::NotCss{}});

  Run run{text, scope, Scoped{}};
  if (auto r = run.collect_keyframes(*top); !r) return fail(std::move(r).error());

  std::vector<std::string> pieces;
  for (const Item& item : *top) {
    if (auto r = run.emit(item, true, pieces); !r) return fail(std::move(r).error());
  }
  run.scoped.css = keyframes::rename_animation_names(join(pieces, "\n"), run.scoped.keyframes);
  if (!verify::is_scoped(run.scoped.css, scope.selector)) {
    return fail(ScopeError{ScopeError::Unscoped{}});
  }
  return std::move(run.scoped);
}

}  // namespace nolda::css::scope
