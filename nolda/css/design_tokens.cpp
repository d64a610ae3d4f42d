#include "nolda/css/design_tokens.hpp"

#include <fmt/ranges.h>

#include <algorithm>
#include <unordered_map>

#include "nolda/core/utf8.hpp"
#include "nolda/css/scan/custom_properties.hpp"

namespace nolda::css::design_tokens {

std::string TokenCycle::to_string() const {
  return fmt::format("tokens refer to each other in a loop: {}", fmt::join(names, " → "));
}

std::vector<TokenDefinition> root_token_definitions(const model::Stylesheet& sheet) {
  std::vector<TokenDefinition> out;
  std::unordered_map<std::string, std::size_t> position;
  for (const auto& block : sheet.blocks) {
    if (utf8::trim_unicode_whitespace(sheet.text_at(block.selector)) != ":root") continue;
    for (const auto& decl : block.declarations) {
      if (decl.value.empty()) continue;
      const std::string_view name = utf8::trim_unicode_whitespace(sheet.text_at(decl.name));
      if (name.size() < 2 || !name.starts_with("--")) continue;
      std::string value(utf8::trim_unicode_whitespace(sheet.text_at(decl.value)));
      const auto [it, fresh] = position.try_emplace(std::string(name), out.size());
      if (fresh) {
        out.push_back(TokenDefinition{std::string(name), std::move(value)});
      } else {
        out[it->second].value = std::move(value);
      }
    }
  }
  return out;
}

std::vector<std::string> tokens_used_by(std::string_view value) {
  // The value is read in two settings, as a custom property's value and as an ordinary
  // property's, so that whatever either reading finds is counted.
  std::vector<std::string> used =
      scan::referenced_custom_properties(fmt::format(".nolda-inline{{--nolda-t:{}}}", value));
  std::vector<std::string> more =
      scan::referenced_custom_properties(fmt::format(".nolda-inline{{color:{}}}", value));
  used.insert(used.end(), std::make_move_iterator(more.begin()),
              std::make_move_iterator(more.end()));
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  return used;
}

Walk::Walk(const std::vector<TokenDefinition>& definitions) {
  for (const auto& d : definitions) definitions_.insert_or_assign(d.name, d);
}

Result<void, TokenCycle> Walk::visit(const std::string& root) {
  // One frame per name on the stack: the tokens its value uses and how many of them have
  // been visited. `stack_` holds the same names, outermost first.
  struct Frame {
    const TokenDefinition* definition;
    std::vector<std::string> used;
    std::size_t next = 0;
  };
  std::vector<Frame> frames;
  // Where each name on the stack stands, so a loop is found without searching the stack.
  std::unordered_map<std::string, std::size_t> on_stack;

  // Starts the visit of `name`: nothing to do when it is finished or undefined; a loop when
  // it is already on the stack.
  auto enter = [&](const std::string& name) -> Result<void, TokenCycle> {
    if (done_.contains(name)) return {};
    if (const auto at = on_stack.find(name); at != on_stack.end()) {
      TokenCycle cycle{std::vector<std::string>(stack_.begin() + at->second, stack_.end())};
      stack_.clear();  // the visit ends here; a later visit starts from an empty stack
      return fail(std::move(cycle));
    }
    const auto it = definitions_.find(name);
    if (it == definitions_.end()) return {};
    on_stack.emplace(name, stack_.size());
    stack_.push_back(name);
    frames.push_back(Frame{&it->second, tokens_used_by(it->second.value)});
    return {};
  };

  if (auto entered = enter(root); !entered) return entered;
  while (!frames.empty()) {
    Frame& top = frames.back();
    if (top.next < top.used.size()) {
      const std::string name = top.used[top.next++];
      if (auto entered = enter(name); !entered) return entered;
      continue;
    }
    const TokenDefinition* finished = top.definition;
    frames.pop_back();
    on_stack.erase(stack_.back());
    stack_.pop_back();
    done_.insert(finished->name);
    closure_.push_back(*finished);
  }
  return {};
}

Result<std::vector<TokenDefinition>, TokenCycle> token_closure(
    const std::vector<TokenDefinition>& definitions, const std::vector<std::string>& roots) {
  Walk walk(definitions);
  for (const auto& root : roots)
    if (auto visited = walk.visit(root); !visited) return fail(std::move(visited.error()));
  return walk.take_closure();
}

}  // namespace nolda::css::design_tokens
