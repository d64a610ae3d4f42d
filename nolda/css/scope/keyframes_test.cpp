#include "nolda/css/scope/keyframes.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nolda::css::scope::keyframes {
namespace {

using Names = std::map<std::string, std::string>;

// Renaming with the inverse map gives the input back when the new names appear nowhere
// else: every byte outside a renamed name is copied unchanged.
void check_round_trip(std::string_view text, const Names& names) {
  Names inverse;
  for (const auto& [from, to] : names) inverse.emplace(to, from);
  EXPECT_EQ(rename_animation_names(rename_animation_names(text, names), inverse), text);
}

TEST(ScopeKeyframesRename, RenamesNamesInAnimationValuesOnly) {
  const Names names = {{"spin", "kit-spin"}, {"fade", "kit-fade"}};
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  const std::vector<Case> cases = {
      {".x { animation: spin 1s linear }", ".x { animation: kit-spin 1s linear }"},
      {".x{animation-name:spin,fade}", ".x{animation-name:kit-spin,kit-fade}"},
      {".x { -webkit-animation: spin 1s; }", ".x { -webkit-animation: kit-spin 1s; }"},
      {".x { -WEBKIT-ANIMATION-NAME : fade }", ".x { -WEBKIT-ANIMATION-NAME : kit-fade }"},
      {".x { Animation: spin }", ".x { Animation: kit-spin }"},
      {".x { animation: 1s spin; color: spin }", ".x { animation: 1s kit-spin; color: spin }"},
      // Inside functions, strings and comments, and as a part of a longer name: unchanged.
      {".x { animation: var(--spin, spin) 1s }", ".x { animation: var(--spin, spin) 1s }"},
      {".x { animation: steps(2, spin) spin }", ".x { animation: steps(2, spin) kit-spin }"},
      {".x { animation: \"spin\" 1s }", ".x { animation: \"spin\" 1s }"},
      {".x { animation: spin-fast 1s, fade_in }", ".x { animation: spin-fast 1s, fade_in }"},
      {".x { animation: /* spin; */ spin }", ".x { animation: /* spin; */ kit-spin }"},
      // Property names elsewhere, selectors and other declarations are left alone.
      {".spin { transition: spin }", ".spin { transition: spin }"},
      {"a[title='animation: spin'] { }", "a[title='animation: spin'] { }"},
      {".x { --animation: spin }", ".x { --animation: spin }"},
      {".x { my-animation: spin }", ".x { my-animation: spin }"},
      // A name run at the very end of the text.
      {"animation: spin", "animation: kit-spin"},
      // HTML: style attributes read as declarations too.
      {R"(<div style="animation: spin 1s"></div>)", R"(<div style="animation: spin 1s"></div>)"},
      {"<style>.x{animation:spin}</style>", "<style>.x{animation:kit-spin}</style>"},
      // Unclosed strings and comments run to the end.
      {".x { content: 'spin; animation: spin", ".x { content: 'spin; animation: spin"},
      {".x { animation: spin } /* animation: spin",
       ".x { animation: kit-spin } /* animation: spin"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rename_animation_names(c.text, names), c.want);
    check_round_trip(c.text, names);
  }
}

TEST(ScopeKeyframesRename, AnEmptyMapChangesNothing) {
  const std::string_view text = ".x { animation: spin 1s }";
  EXPECT_EQ(rename_animation_names(text, {}), text);
}

TEST(ScopeKeyframesRename, NonAsciiNamesAreWholeRuns) {
  const Names names = {{"d\xC3\xA9placer", "kit-d\xC3\xA9placer"}};
  EXPECT_EQ(rename_animation_names(".x { animation: d\xC3\xA9placer 2s }", names),
            ".x { animation: kit-d\xC3\xA9placer 2s }");
}

}  // namespace
}  // namespace nolda::css::scope::keyframes
