#include "nolda/css/mutate/scoped.hpp"

#include <set>

#include "nolda/core/utf8.hpp"
#include "nolda/css/declarations.hpp"
#include "nolda/css/mutate/resolve.hpp"
#include "nolda/css/variables.hpp"

namespace nolda::css::mutate::scoped {

namespace decl = nolda::css::declarations;
using model::Stylesheet;
using scope_values::Values;

namespace {

ValueError from(MutateError e) { return ValueError{std::move(e)}; }

// The indexes of the blocks of `system`, in block order.
std::vector<std::size_t> blocks_of(const Stylesheet& sheet, std::string_view system) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < sheet.blocks.size(); ++i) {
    const auto marks = scope_values::marks_of_block(sheet.source, sheet.blocks[i]);
    if (marks && !marks->empty() && marks->front() == system) out.push_back(i);
  }
  return out;
}

std::optional<std::string> decoded_name_of(const Stylesheet& sheet, const model::Declaration& d) {
  return variables::decoded_custom_property_name(
      utf8::trim_unicode_whitespace(sheet.text_at(d.name)));
}

OpKind kind_of(const ValueChange& change) {
  struct Kind {
    OpKind operator()(const Set&) const { return OpKind::SetValue; }
    OpKind operator()(const Add&) const { return OpKind::AddDeclaration; }
    OpKind operator()(const Rename&) const { return OpKind::SetValue; }
    OpKind operator()(const Delete&) const { return OpKind::RemoveDeclaration; }
  };
  return std::visit(Kind{}, change);
}

// The edits that append `pairs` to `block`, shaped like its last declaration or, in an
// empty block, like a first declaration on its own line.
std::vector<Edit> insertion(const text::indent::Indent& indent, const Stylesheet& sheet,
                            const model::Block& block,
                            const std::vector<std::pair<std::string, std::string>>& pairs) {
  const engine::Engine engine;
  if (block.declarations.empty()) {
    const auto [before, after] = engine.empty_block_padding(indent, sheet.source, block.body);
    const std::string joined =
        engine.insert_after_the_last(before, engine::separator_of(sheet), pairs);
    return {Edit{Span::empty_at(block.body.start + 1), joined + ";" + after}};
  }
  const model::Declaration& last = block.declarations.back();
  const std::string_view lead = decl::whitespace_before(sheet.source, last.span.start);
  const auto own_sep = decl::colon_spacing(sheet.source, last.name.end, last.value.start);
  const std::string sep = own_sep ? std::string(*own_sep) : engine::separator_of(sheet);
  const std::string joined = engine.insert_after_the_last(lead, sep, pairs);
  if (last.terminated)
    return {Edit{Span::empty_at(after_its_note(sheet.source, last.statement.end)), joined + ";"}};
  return {Edit{Span::empty_at(last.statement.end), ";" + joined}};
}

Result<std::vector<Edit>, ValueError> plan_edits(const text::indent::Indent& indent,
                                                 const Stylesheet& sheet, std::string_view system,
                                                 const std::vector<std::size_t>& blocks,
                                                 const ValueChange& change) {
  const engine::Engine engine;
  if (const auto* add = std::get_if<Add>(&change)) {
    NOLDA_TRY(ensure_free(sheet, system, add->name));
    std::vector<std::pair<std::string, std::string>> pairs{{add->name, add->value}};
    if (add->line_height) {
      constexpr std::string_view kSize = "--text-";
      if (!std::string_view(add->name).starts_with(kSize))
        return fail(ValueError::message(fmt::format(
            "Only a size has a line height: {} does not start with --text-.", add->name)));
      std::string companion = "--leading-" + add->name.substr(kSize.size());
      NOLDA_TRY(ensure_free(sheet, system, companion));
      pairs.emplace_back(std::move(companion), *add->line_height);
    }
    for (const auto& [name, value] : pairs) {
      NOLDA_TRY(ensure_one_value(value));
      NOLDA_TRY(ensure_defined(sheet, system, value));
    }
    return insertion(indent, sheet, sheet.blocks[blocks.back()], pairs);
  }
  if (const auto* set = std::get_if<Set>(&change)) {
    const model::Declaration d = NOLDA_TRY(own(sheet, system, set->name));
    NOLDA_TRY(ensure_one_value(set->value));
    NOLDA_TRY(ensure_defined(sheet, system, set->value));
    auto edits = engine.set_declaration_value(sheet.source, d.value, set->value, OpKind::SetValue);
    if (!edits) return fail(from(std::move(edits.error())));
    return std::move(*edits);
  }
  if (const auto* rename = std::get_if<Rename>(&change)) {
    const model::Declaration d = NOLDA_TRY(own(sheet, system, rename->from));
    NOLDA_TRY(ensure_free(sheet, system, rename->to));
    auto renamed = engine.rename_declaration(sheet, d, rename->to, OpKind::SetValue);
    if (!renamed) return fail(from(std::move(renamed.error())));
    std::vector<Edit> edits = std::move(*renamed);
    // Values of the system that were aliases of the old name follow it to the new one.
    for (std::size_t b : blocks) {
      for (const auto& other : sheet.blocks[b].declarations) {
        if (other.span == d.span) continue;
        const std::string_view value = sheet.text_at(other.value);
        if (variables::whole_alias(value) != rename->from) continue;
        const std::size_t at = value.find(rename->from);
        if (at == std::string_view::npos) continue;
        std::string changed(value);
        changed.replace(at, rename->from.size(), rename->to);
        auto more =
            engine.set_declaration_value(sheet.source, other.value, changed, OpKind::SetValue);
        if (!more) return fail(from(std::move(more.error())));
        edits.insert(edits.end(), more->begin(), more->end());
      }
    }
    return edits;
  }
  const auto& del = std::get<Delete>(change);
  std::vector<Edit> edits;
  for (std::size_t b : blocks)
    for (const auto& d : sheet.blocks[b].declarations)
      if (decoded_name_of(sheet, d) == del.name) {
        auto removed = resolve::delete_declaration(sheet.source, d.span.start, d.statement.end);
        if (!removed) return fail(from(std::move(removed.error())));
        edits.insert(edits.end(), removed->begin(), removed->end());
      }
  if (edits.empty())
    return fail(
        ValueError::message(fmt::format("This design system has no {} of its own.", del.name)));
  return edits;
}

}  // namespace

std::string ValueError::to_string() const {
  if (const auto* m = std::get_if<Message>(&kind)) return m->sentence;
  return std::get<MutateError>(kind).to_string();
}

Result<void, ValueError> ensure_free(const Stylesheet& sheet, std::string_view system,
                                     std::string_view name) {
  bool ok = name.size() > 2 && name.starts_with("--");
  for (std::size_t i = 2; ok && i < name.size(); ++i) {
    const char c = name[i];
    ok = c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
  }
  if (!ok) return fail(ValueError::message(std::string(kNameRule)));
  if (scope_values::winners(sheet, system).contains(name))
    return fail(ValueError::message(fmt::format("{} is already in this design system.", name)));
  return {};
}

Result<model::Declaration, ValueError> own(const Stylesheet& sheet, std::string_view system,
                                           std::string_view name) {
  const auto winners = scope_values::winners(sheet, system);
  const auto it = winners.find(name);
  if (it == winners.end())
    return fail(ValueError::message(fmt::format("This design system has no {} of its own.", name)));
  return it->second;
}

Result<void, ValueError> ensure_one_value(std::string_view value) {
  bool ok = value.find("/*") == std::string_view::npos;
  for (std::size_t i = 0; ok && i < value.size();) {
    const auto d = utf8::decode_at(value, i);
    const char32_t c = d.code_point;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) ok = false;
    i += d.length == 0 ? 1 : d.length;
  }
  if (ok) ok = resolve::ensure_writable(OpKind::SetValue, "value", value).has_value();
  if (!ok) return fail(ValueError::message(std::string(kNotOneValue)));
  return {};
}

Result<void, ValueError> ensure_defined(const Stylesheet& sheet, std::string_view system,
                                        std::string_view value) {
  const Values values = Values::of(sheet, system);
  for (const auto& use : scope_values::var_uses(value))
    if (!use.has_fallback && !values.get(use.name))
      return fail(
          ValueError::message(fmt::format("There is no {} in this design system.", use.name)));
  return {};
}

Result<void, ValueError> ensure_made_of_others(const Values& values, const ValueChange& change) {
  std::string start;
  if (const auto* set = std::get_if<Set>(&change))
    start = set->name;
  else if (const auto* add = std::get_if<Add>(&change))
    start = add->name;
  else if (const auto* rename = std::get_if<Rename>(&change))
    start = rename->to;
  else
    return {};

  std::vector<std::string> stack{start};
  std::set<std::string, std::less<>> met{start};
  while (!stack.empty()) {
    const std::string name = std::move(stack.back());
    stack.pop_back();
    const auto value = values.get(name);
    if (!value) continue;
    for (auto& use : scope_values::var_uses(*value)) {
      if (use.name == start)
        return fail(ValueError::message(fmt::format("{} cannot be made from itself.", start)));
      if (met.insert(use.name).second) stack.push_back(std::move(use.name));
    }
  }
  return {};
}

ByteOffset after_its_note(std::string_view source, ByteOffset offset) {
  std::size_t i = offset;
  while (i < source.size() && (source[i] == ' ' || source[i] == '\t')) ++i;
  if (i + 1 >= source.size() || source[i] != '/' || source[i + 1] != '*') return offset;
  const std::size_t close = source.find("*/", i + 2);
  if (close == std::string_view::npos) return offset;
  return text::span::saturate(close + 2);
}

Result<engine::Planned, ValueError> plan(const text::indent::Indent& indent,
                                         const Stylesheet& sheet, std::string_view system,
                                         const ValueChange& change) {
  if (!sheet.clean) return fail(from(MutateError{error::Unparsed{kind_of(change)}}));
  const std::vector<std::size_t> blocks = blocks_of(sheet, system);
  if (blocks.empty())
    return fail(ValueError::message(fmt::format("theme.css has no block for {}.", system)));
  std::vector<Edit> edits = NOLDA_TRY(plan_edits(indent, sheet, system, blocks, change));
  auto text = resolve::splice(sheet.source, edits);
  if (!text) return fail(from(std::move(text.error())));
  const auto after = model::Stylesheet::parse(std::string_view(*text));
  NOLDA_TRY(ensure_made_of_others(Values::of(*after.value, system), change));
  return engine::Planned{std::move(edits), std::move(*text)};
}

}  // namespace nolda::css::mutate::scoped
