// The edits of a theme variable the host asks for.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "nolda/css/mutate/error.hpp"

namespace nolda::css::mutate::mutation {

// Which declaration an edit means, as the host last saw the sheet: a block index, a
// declaration index within that block, and the custom-property name expected there.
struct DeclarationAddress {
  std::size_t block = 0;
  std::size_t declaration = 0;
  std::string name;
  bool operator==(const DeclarationAddress&) const = default;
};

// A new variable in the first plain `:root` block (or a new `:root` block).
struct Create {
  std::string name;  // as written
  std::string value;
  bool operator==(const Create&) const = default;
};
// A new value for an existing variable.
struct Set {
  DeclarationAddress address;
  std::string value;
  bool operator==(const Set&) const = default;
};
// A new name; the old name stays behind as an alias of the new one.
struct Rename {
  DeclarationAddress address;
  std::string new_name;  // as written
  bool operator==(const Rename&) const = default;
};
struct Delete {
  DeclarationAddress address;
  bool operator==(const Delete&) const = default;
};

using VariableMutation = std::variant<Create, Set, Rename, Delete>;

// The operation kind a mutation reports in its refusals.
inline OpKind kind_of(const VariableMutation& m) {
  struct Kind {
    OpKind operator()(const Create&) const { return OpKind::AddDeclaration; }
    OpKind operator()(const Set&) const { return OpKind::SetValue; }
    OpKind operator()(const Rename&) const { return OpKind::SetValue; }
    OpKind operator()(const Delete&) const { return OpKind::RemoveDeclaration; }
  };
  return std::visit(Kind{}, m);
}

}  // namespace nolda::css::mutate::mutation
