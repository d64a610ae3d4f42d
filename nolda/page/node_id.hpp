// Node ids: the `data-node-id` attribute that gives every layer of a page a stable identity.
//
// An id is exactly 10 characters of the lower-case base32 alphabet
// "abcdefghijklmnopqrstuvwxyz234567"; nothing else is one. Ids survive edits because pages
// are never re-serialised: this module reads the ids a page carries, mints fresh ones
// that collide with none of them, gives ids to the layers that lack one (backfill), and
// plans the minimal text edit that writes an id into a start tag.
//
// Everything here is a pure function of its inputs and may run on any thread; writing a
// result to disk is the caller's work. No failure leaves a partial result behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/page/id_source.hpp"
#include "nolda/text/edit.hpp"
#include "nolda/text/span.hpp"
#include "nolda/tree/page.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::page::node_id {

using id_source::encode;
using id_source::kAlphabet;
using id_source::kIdLength;
// How many draws `mint` makes before it calls a source broken.
inline constexpr std::uint32_t kMaxDraws = 32;
inline constexpr std::string_view kAttributeName = "data-node-id";

// A set of id texts, searchable by string view without allocating.
using IdSet = std::unordered_set<std::string, tree::IdHash, std::equal_to<>>;

// The failures of this module.
struct BackfillRefused {
  bool operator==(const BackfillRefused&) const = default;
};
struct RepeatedAttribute {
  Span span;  // the whole second `data-node-id` attribute of the element
  bool operator==(const RepeatedAttribute&) const = default;
};
struct NotAnId {
  std::string id;      // what the source produced
  std::string reason;  // the sentence `validate` gave
  bool operator==(const NotAnId&) const = default;
};
struct SourceExhausted {
  std::uint32_t draws = kMaxDraws;
  bool operator==(const SourceExhausted&) const = default;
};
// Raised by callers that know which node should keep a shared id; nothing here raises it.
struct KeeperMissing {
  std::string id;
  std::string keeper;
  bool operator==(const KeeperMissing&) const = default;
};
struct EditsFailed {
  text::edit::ApplyError error;
  bool operator==(const EditsFailed&) const = default;
};

struct NodeIdError {
  std::variant<BackfillRefused, RepeatedAttribute, NotAnId, SourceExhausted, KeeperMissing,
               EditsFailed>
      kind;
  bool operator==(const NodeIdError&) const = default;

  // One sentence per case:
  // "backfill refused: the page did not parse cleanly, so its spans cannot be trusted"
  // "{start}..{end}: `data-node-id` is set more than once on one element; which one wins is
  //  undefined"
  // "the id source produced {id:?}, which is not a node id: {reason}"
  // "the id source produced only ids the file already uses, {n} times running; it is broken
  //  rather than unlucky"
  // "prior knowledge named {keeper:?} as the keeper of `{id}`, which does not carry it"
  // "the declared edits could not be applied: {error}"
  // where {x:?} is a double-quoted literal with quotes, backslashes and control characters
  // escaped.
  std::string to_string() const;
};

// One id a page carries.
struct Identity {
  tree::NodeRef node;  // valid while the page's document stays where it is
  std::string id;      // the value exactly as written, not trimmed, references not decoded
  Span span;           // the attribute's value span

  bool operator==(const Identity&) const = default;
};

// One id given by a backfill.
struct Minted {
  std::string id;
  tree::NodeIndex node = 0;  // the element that receives it

  bool operator==(const Minted&) const = default;
};

// What a backfill hands back: the new source, the edits that made it from the old one (in
// the old source's coordinates, ascending) and the ids given, in document order.
struct Adoption {
  std::string source;
  std::vector<Edit> edits;
  std::vector<Minted> minted;

  bool operator==(const Adoption&) const = default;
};

// Success when `candidate` is an id; otherwise `NotAnId` with the candidate and the reason:
// "an id is 10 characters, this is {count}" (counted in Unicode scalar values), else
// "{c:?} is not in the base32 alphabet" for the first stray character, written as a
// single-quoted character literal.
Result<void, NodeIdError> validate(std::string_view candidate);

// Draws from `source` until it yields a valid id not in `used`, adds it there and returns
// it. An invalid draw is `NotAnId` at once; `kMaxDraws` valid draws that were all in use
// are `SourceExhausted`. On failure `used` may hold nothing new.
Result<std::string, NodeIdError> mint(const page::id_source::NodeIdSource& source, IdSet& used);

// One fresh id for `page`: its identities, then `mint` against them. Works on unclean
// pages too; fails only as `identities` and `mint` do.
Result<std::string, NodeIdError> mint_for(const page::id_source::NodeIdSource& source,
                                          const tree::page::Page& page);

// The ids a page carries, in document order: for each element its first `data-node-id`
// attribute (any letter case in the source) whose raw value is not blank. A second
// `data-node-id` on one element is `RepeatedAttribute` with that attribute's span.
Result<std::vector<Identity>, NodeIdError> identities(const tree::page::Page& page);
// The same over a source and the document read from it.
Result<std::vector<Identity>, NodeIdError> identities(std::string_view source,
                                                      const tree::Document& document);

// Whether an element with tag `tag` (lower case) placed under `parent` is a layer of its
// own. `document` is null for an element without a parent. A `br` never is; the inline
// tags a, u, em, code, span and strong are not when their nearest non-inline ancestor is a
// text block (p, dd, dt, h1..h6, li, td, th, label, legend, caption, figcaption); every
// other element is.
bool would_show_in_layer_tree(std::string_view tag, const tree::Document* document,
                              tree::NodeIndex parent);

// Gives an id to every element of `page` that shows in the layer tree and has none,
// except the links that head a frame page. New ids come from `ids`; an element showing no
// quote of its own has its id written with `attribute_quote` (the mutation engine's
// preferred quote). A page that is not clean is `BackfillRefused`; the first failure ends
// the backfill and nothing is written.
Result<Adoption, NodeIdError> backfill(const id_source::NodeIdSource& ids,
                                       std::optional<tree::Quote> attribute_quote,
                                       const tree::page::Page& page);

// The edit that makes element `element` of `nodes` (read from `source`) carry `id`.
// The quote written is that of the element's first quoted attribute, else `preferred`
// (absent: no quotes). An existing first `data-node-id` gets the id as its value; else the
// attribute is inserted before the `>` that ends the start tag, or before its
// self-closing `/`. Only a real self-closing slash counts: in `<img src=x/>` the slash
// belongs to the unquoted value and the attribute goes after it. Nothing when `element`
// is not an element of `nodes` or its spans do not fit `source`.
std::optional<Edit> write_identity(std::optional<tree::Quote> preferred, std::string_view source,
                                   const tree::Nodes& nodes, tree::NodeIndex element,
                                   std::string_view id);

// Applies `edits` to `source` as one list and bundles the result; `EditsFailed` when they
// cannot be applied.
Result<Adoption, NodeIdError> adoption(std::string_view source, std::vector<Edit> edits,
                                       std::vector<Minted> minted);

}  // namespace nolda::page::node_id

template <>
struct fmt::formatter<nolda::page::node_id::NodeIdError> : fmt::formatter<std::string_view> {
  auto format(const nolda::page::node_id::NodeIdError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
