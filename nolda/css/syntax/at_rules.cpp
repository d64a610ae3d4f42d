#include "nolda/css/syntax/at_rules.hpp"

#include <array>

#include "nolda/core/ascii.hpp"

namespace nolda::css::syntax::at_rules {
namespace {

using enum Prelude;
using enum Contents;
using B = Block;
using S = Scoping;

constexpr AtRule kUnknown{};

// Scoping keeps, and verification allows, three of the five keyframes spellings the parser
// knows.
constexpr std::array kTable = {
    AtRule{"charset", Charset, B::Forbidden, Declarations, S::LeaveOut, false},
    AtRule{"import", Import, B::Forbidden, Declarations, S::LeaveOut, false},
    AtRule{"namespace", Namespace, B::Forbidden, Declarations, S::LeaveOut, false},
    AtRule{"media", MediaQueries, B::Required, Rules, S::Descend, true},
    AtRule{"supports", Unchecked, B::Required, Rules, S::Descend, true},
    AtRule{"container", ContainerQuery, B::Required, Rules, S::Descend, true},
    AtRule{"layer", LayerNames, B::Optional, Rules, S::Descend, true},
    AtRule{"starting-style", Unchecked, B::Required, Rules, S::LeaveOut, true},
    AtRule{"scope", ScopeRange, B::Required, ScopedRules, S::LeaveOut, false},
    AtRule{"document", DocumentMatchers, B::Required, Rules, S::LeaveOut, false},
    AtRule{"-moz-document", DocumentMatchers, B::Required, Rules, S::LeaveOut, false},
    AtRule{"keyframes", KeyframesName, B::Required, Keyframes, S::Keyframes, true},
    AtRule{"-webkit-keyframes", KeyframesName, B::Required, Keyframes, S::Keyframes, true},
    AtRule{"-moz-keyframes", KeyframesName, B::Required, Keyframes, S::Keyframes, true},
    AtRule{"-o-keyframes", KeyframesName, B::Required, Keyframes, S::LeaveOut, false},
    AtRule{"-ms-keyframes", KeyframesName, B::Required, Keyframes, S::LeaveOut, false},
    AtRule{"font-face", Empty, B::Required, Declarations, S::FontFace, true},
    AtRule{"page", PageSelectors, B::Required, Declarations, S::LeaveOut, false},
    AtRule{"counter-style", CounterStyleName, B::Required, Declarations, S::LeaveOut, false},
    AtRule{"property", DashedName, B::Required, Declarations, S::LeaveOut, false},
    AtRule{"font-palette-values", DashedName, B::Required, Declarations, S::LeaveOut, false},
    AtRule{"position-try", DashedName, B::Required, Declarations, S::LeaveOut, false},
    AtRule{"font-feature-values", Unchecked, B::Required, Declarations, S::LeaveOut, false},
    AtRule{"view-transition", Unchecked, B::Required, Declarations, S::LeaveOut, false},
};

}  // namespace

const AtRule& find(std::string_view name) {
  for (const AtRule& row : kTable)
    if (ascii::equals_ci(row.name, name)) return row;
  return kUnknown;
}

}  // namespace nolda::css::syntax::at_rules
