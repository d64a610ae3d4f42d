// The parsed form of a selector, shared by the parser and the matcher of
// `nolda/select/element.hpp`. Not for use outside the selector engine.
//
// A complex selector is kept left to right: compounds[0] combinators[0] compounds[1] ...
// The matcher walks it from the right. A relative selector (an argument of `:has()`)
// begins with an `Anchor` compound, which matches only the element `:has()` is asked
// about, followed by the relative selector's leading combinator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "nolda/select/element.hpp"

namespace nolda::select::element::ast {

enum class Combinator : std::uint8_t { Descendant, Child, NextSibling, LaterSibling };

constexpr bool is_sibling(Combinator c) {
  return c == Combinator::NextSibling || c == Combinator::LaterSibling;
}

struct Complex;
using ComplexList = std::vector<Complex>;

// `E`, `*|E`: the name in ASCII lower case. `|E` (no namespace) matches nothing, every
// element of a page being in the HTML namespace.
struct Type {
  std::string name;
  bool no_namespace = false;
};
// `*`, `*|*`; `|*` matches nothing.
struct Universal {
  bool no_namespace = false;
};
struct Id {
  std::string name;
};
struct Class {
  std::string name;
};

enum class AttrOp : std::uint8_t {
  Exists,     // [a]
  Equals,     // [a=v]
  Includes,   // [a~=v]
  DashMatch,  // [a|=v]
  Prefix,     // [a^=v]
  Suffix,     // [a$=v]
  Substring,  // [a*=v]
};
struct Attr {
  std::string name;  // ASCII lower case
  AttrOp op = AttrOp::Exists;
  std::string value;  // escapes resolved
  bool case_insensitive = false;
};

enum class Structural : std::uint8_t {
  Root,
  Empty,
  Scope,
  FirstChild,
  LastChild,
  OnlyChild,
  FirstOfType,
  LastOfType,
  OnlyOfType,
};
struct StructuralClass {
  Structural kind = Structural::Root;
};

// One of the accepted state pseudo-classes; never matches.
struct State {
  std::uint8_t which = 0;  // index into NoldaSelectors::kStatePseudoClasses
};

// `:nth-child(An+B [of S])` and the three other `:nth-*` forms.
struct Nth {
  std::int64_t a = 0;
  std::int64_t b = 0;
  bool last = false;
  bool of_type = false;
  bool has_of = false;
  ComplexList of;  // with has_of: S
};

enum class Logic : std::uint8_t { Is, Where, Not };
struct Logical {
  Logic kind = Logic::Is;
  ComplexList list;
  // Set when every selector of the list is one type selector (`:is(h1, h2, h3)`): their
  // names, which the element's local name is compared with in one go.
  std::optional<std::vector<std::string>> types;
};

// `:has()`: each argument is a relative selector beginning with an `Anchor` compound.
struct Has {
  ComplexList relative;
};

// `&`. At the top level it means `:scope`; in a nested rule it stands for `:is(parents)`.
struct Nesting {
  bool top_level = true;
  std::vector<SharedSelector> parents;
};

struct PseudoElem {
  PseudoElement kind = PseudoElement::None;
  std::string name;  // ASCII lower case, without colons
};

// The element `:has()` is asked about.
struct Anchor {};

using Simple = std::variant<Type, Universal, Id, Class, Attr, StructuralClass, State, Nth, Logical,
                            Has, Nesting, PseudoElem, Anchor>;

// What a compound asks of an element's name and attributes (its type, id, class and
// attribute selectors), moved out of its simple selectors by the parser and read before
// the others: most elements a compound is tried on fail here, at the cost of a comparison
// or two.
struct Keys {
  bool never =
      false;          // holds a simple selector no element matches: `|E`, a state, a pseudo-element
  bool only = false;  // holds nothing else (but universal selectors): the keys decide
  bool by_attribute = false;        // ids, classes or attribute selectors
  std::optional<std::string> type;  // `E`, in ASCII lower case
  std::vector<std::string> ids;
  std::vector<std::string> classes;
  std::vector<Attr> attributes;
};

struct Compound {
  std::vector<Simple> simples;  // all but the keys (and universal selectors), in order
  Keys keys;
};

struct Complex {
  std::vector<Compound> compounds;      // never empty
  std::vector<Combinator> combinators;  // compounds.size() - 1 of them
};

}  // namespace nolda::select::element::ast

namespace nolda::select::element {

struct Selector {
  ast::Complex complex;
  Specificity specificity;
  PseudoElement pseudo = PseudoElement::None;
  bool state = false;
  bool nesting = false;
  int rule_depth = 0;  // how many parent rules stand above it (0 at the top level)
};

}  // namespace nolda::select::element
