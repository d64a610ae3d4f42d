// Design spaces of a page. A page may carry a design space: a `<template
// data-nolda-design-space>` element placed directly under the document's root (the tree's
// `content_root`), whose direct child elements are the space's items. The cascade, the
// canvas tree and the paste step use these predicates to recognise the space, its items and
// the item that holds a given node.
//
// Names are compared byte for byte with what the tree keeps: the tag must be `template`
// and the attribute `data-nolda-design-space`; the attribute's value is never read. Every
// function is pure, never fails, and answers false or nothing for an index outside the
// document.
#pragma once

#include <optional>
#include <string_view>

#include "nolda/tree/tree.hpp"

namespace nolda::page::design_space {

inline constexpr std::string_view kDesignSpaceAttribute = "data-nolda-design-space";

// The first child of the document root that is a `template` element carrying the design-
// space attribute, or nothing. Only the root's direct children count.
std::optional<tree::NodeIndex> first_template(const tree::Document& document);

// `node` is a `template` element carrying the design-space attribute whose parent is the
// document root.
bool is_top_level_template(const tree::Document& document, tree::NodeIndex node);

// `node` is an element whose parent is a top-level design-space template.
bool is_direct_item(const tree::Document& document, tree::NodeIndex node);

// The direct item that is `node` itself or its nearest ancestor, or nothing.
std::optional<tree::NodeIndex> containing_item(const tree::Document& document,
                                               tree::NodeIndex node);

}  // namespace nolda::page::design_space
