#include "nolda/page/node_id.hpp"

#include <fmt/format.h>

#include <array>

#include "nolda/core/utf8.hpp"
#include "nolda/css/declarations.hpp"
#include "nolda/page/frame.hpp"
#include "nolda/tree/tag.hpp"
#include "nolda/tree/tokenizer.hpp"

namespace nolda::page::node_id {

namespace {

bool in_alphabet(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'2' && c <= U'7'); }

bool is_inline_tag(std::string_view tag) {
  static constexpr std::array<std::string_view, 6> kInline = {"a",    "u",    "em",
                                                              "code", "span", "strong"};
  for (std::string_view t : kInline)
    if (t == tag) return true;
  return false;
}

bool is_text_block_tag(std::string_view tag) {
  static constexpr std::array<std::string_view, 16> kBlocks = {
      "p",  "dd", "dt", "h1", "h2",    "h3",     "h4",      "h5",
      "h6", "li", "td", "th", "label", "legend", "caption", "figcaption"};
  for (std::string_view t : kBlocks)
    if (t == tag) return true;
  return false;
}

NodeIdError error(auto kind) { return NodeIdError{std::move(kind)}; }

// Where a new attribute goes in a start tag of `tag_text`, as an offset into it: before a
// self-closing slash, else before the closing `>`, else (a tag left open at the end of
// the source) at its end. The tag is read again by the tokenizer, so a slash that ends
// an unquoted value (`<img src=x/>`) is told apart from a self-closing one exactly as
// the page reader told it apart.
std::size_t insertion_point(std::string_view tag_text) {
  tree::tokenizer::Tokenizer reader(tag_text);
  reader.run();
  std::optional<std::size_t> slash;
  std::optional<std::size_t> close;
  for (const tree::tokenizer::Token& t : reader.tokens()) {
    if (t.kind == tree::tokenizer::TokenKind::SelfClosingSlash) {
      slash = t.start;
    } else if (t.kind == tree::tokenizer::TokenKind::TagClose) {
      close = t.start;
      break;
    }
  }
  if (slash) return *slash;
  if (close) return *close;
  return tag_text.size();
}

}  // namespace

std::string NodeIdError::to_string() const {
  struct Visitor {
    std::string operator()(const BackfillRefused&) const {
      return "backfill refused: the page did not parse cleanly, so its spans cannot be trusted";
    }
    std::string operator()(const RepeatedAttribute& e) const {
      return fmt::format(
          "{}..{}: `data-node-id` is set more than once on one element; which one wins is "
          "undefined",
          e.span.start, e.span.end);
    }
    std::string operator()(const NotAnId& e) const {
      return fmt::format("the id source produced {}, which is not a node id: {}",
                         css::declarations::quoted_text(e.id), e.reason);
    }
    std::string operator()(const SourceExhausted& e) const {
      return fmt::format(
          "the id source produced only ids the file already uses, {} times running; it is "
          "broken rather than unlucky",
          e.draws);
    }
    std::string operator()(const KeeperMissing& e) const {
      return fmt::format("prior knowledge named {} as the keeper of `{}`, which does not carry it",
                         css::declarations::quoted_text(e.keeper), e.id);
    }
    std::string operator()(const EditsFailed& e) const {
      return fmt::format("the declared edits could not be applied: {}", e.error.to_string());
    }
  };
  return std::visit(Visitor{}, kind);
}

Result<void, NodeIdError> validate(std::string_view candidate) {
  std::size_t count = 0;
  std::optional<char32_t> stray;
  for (std::size_t i = 0; i < candidate.size();) {
    const utf8::Decoded d = utf8::decode_at(candidate, i);
    if (!stray && !in_alphabet(d.code_point)) stray = d.code_point;
    ++count;
    i += d.length;
  }
  if (count != kIdLength) {
    return fail(error(
        NotAnId{std::string(candidate), fmt::format("an id is 10 characters, this is {}", count)}));
  }
  if (stray) {
    return fail(error(
        NotAnId{std::string(candidate), fmt::format("{} is not in the base32 alphabet",
                                                    css::declarations::quoted_character(*stray))}));
  }
  return {};
}

Result<std::string, NodeIdError> mint(const page::id_source::NodeIdSource& source, IdSet& used) {
  for (std::uint32_t draw = 0; draw < kMaxDraws; ++draw) {
    std::string id = source.next_id();
    NOLDA_TRY_VOID(validate(id));
    auto [it, inserted] = used.insert(std::move(id));
    if (inserted) return *it;
  }
  return fail(error(SourceExhausted{kMaxDraws}));
}

Result<std::string, NodeIdError> mint_for(const page::id_source::NodeIdSource& source,
                                          const tree::page::Page& page) {
  const std::vector<Identity> found = NOLDA_TRY(identities(page));
  IdSet used;
  used.reserve(found.size());
  for (const Identity& identity : found) used.insert(identity.id);
  return mint(source, used);
}

Result<std::vector<Identity>, NodeIdError> identities(const tree::page::Page& page) {
  return identities(page.source, page.document);
}

Result<std::vector<Identity>, NodeIdError> identities(std::string_view source,
                                                      const tree::Document& document) {
  std::vector<Identity> out;
  for (tree::NodeIndex i = 0; i < document.nodes.size(); ++i) {
    const tree::NodeData& node = document.nodes[i];
    if (!node.is_element()) continue;
    std::optional<tree::Attribute> first;
    for (const tree::Attribute& a : node.attributes) {
      if (a.name != kAttributeName) continue;
      if (first) return fail(error(RepeatedAttribute{a.span}));
      first = a;
    }
    if (!first || !first->value_span) continue;
    const std::optional<std::string_view> raw = first->raw_value(source);
    if (!raw || utf8::trim_unicode_whitespace(*raw).empty()) continue;
    out.push_back(Identity{document.node(i), std::string(*raw), *first->value_span});
  }
  return out;
}

bool would_show_in_layer_tree(std::string_view tag, const tree::Document* document,
                              tree::NodeIndex parent) {
  if (tag == "br") return false;
  if (!is_inline_tag(tag)) return true;
  if (document == nullptr) return true;
  tree::NodeIndex at = parent;
  // Each step moves to a parent, whose index is smaller, so the walk ends.
  while (at < document->nodes.size()) {
    const tree::NodeData& ancestor = document->nodes[at];
    if (!ancestor.is_element()) return true;
    if (!is_inline_tag(ancestor.name)) return !is_text_block_tag(ancestor.name);
    if (!ancestor.parent || *ancestor.parent >= at) return true;
    at = *ancestor.parent;
  }
  return true;
}

Result<Adoption, NodeIdError> backfill(const id_source::NodeIdSource& ids,
                                       std::optional<tree::Quote> attribute_quote,
                                       const tree::page::Page& page) {
  if (!page.clean) return fail(error(BackfillRefused{}));
  const tree::Document& document = page.document;
  const std::vector<Identity> found = NOLDA_TRY(identities(page));
  IdSet used;
  used.reserve(found.size());
  std::vector<bool> carries(document.nodes.size(), false);
  for (const Identity& identity : found) {
    used.insert(identity.id);
    carries[identity.node.index()] = true;
  }

  std::vector<Edit> edits;
  std::vector<Minted> minted;
  for (tree::NodeIndex i = 0; i < document.nodes.size(); ++i) {
    const tree::NodeData& node = document.nodes[i];
    if (!node.is_element() || carries[i]) continue;
    if (page::frame::is_frame_head(document, i)) continue;
    const bool shows = node.parent ? would_show_in_layer_tree(node.name, &document, *node.parent)
                                   : would_show_in_layer_tree(node.name, nullptr, 0);
    if (!shows) continue;
    std::string id = NOLDA_TRY(mint(ids, used));
    std::optional<Edit> edit = write_identity(attribute_quote, page.source, document.nodes, i, id);
    // A clean page's spans always fit its source; a node that cannot be written is a
    // failure of the whole backfill rather than a silently skipped layer.
    if (!edit)
      return fail(error(EditsFailed{
          text::edit::ApplyError{text::edit::PastEnd{node.start_tag, page.source.size()}}}));
    edits.push_back(std::move(*edit));
    minted.push_back(Minted{std::move(id), i});
  }
  return adoption(page.source, std::move(edits), std::move(minted));
}

std::optional<Edit> write_identity(std::optional<tree::Quote> preferred, std::string_view source,
                                   const tree::Nodes& nodes, tree::NodeIndex element,
                                   std::string_view id) {
  if (element >= nodes.size()) return std::nullopt;
  const tree::NodeData& node = nodes[element];
  if (!node.is_element() || !node.start_tag.fits(source.size())) return std::nullopt;

  std::optional<tree::Quote> quote = preferred;
  for (const tree::Attribute& a : node.attributes) {
    if (a.quote) {
      quote = a.quote;
      break;
    }
  }
  const std::string q = quote ? std::string(1, tree::quote_char(*quote)) : std::string();

  std::optional<tree::Attribute> existing;
  for (const tree::Attribute& a : node.attributes) {
    if (a.name == kAttributeName) {
      existing = a;
      break;
    }
  }
  if (existing) {
    if (!existing->span.fits(source.size())) return std::nullopt;
    if (existing->value_span) {
      if (!existing->value_span->fits(source.size())) return std::nullopt;
      return Edit::make(*existing->value_span, id);
    }
    if (!existing->quote) {
      return Edit{Span{existing->name_span.end, existing->span.end},
                  fmt::format("={}{}{}", q, id, q)};
    }
    // An empty quoted value: the id goes between the two quotes. An opening quote left
    // unclosed at the end of the source gets its closing quote too.
    const char own = tree::quote_char(*existing->quote);
    const Span s = existing->span;
    if (s.length() >= 2 && source[s.end - 1] == own && source[s.end - 2] == own)
      return Edit::make(Span::empty_at(s.end - 1), id);
    return Edit{Span::empty_at(s.end), fmt::format("{}{}", id, own)};
  }

  const std::string_view tag_text = source.substr(node.start_tag.start, node.start_tag.length());
  const ByteOffset at = node.start_tag.start + static_cast<ByteOffset>(insertion_point(tag_text));
  std::string text = quote ? tree::tag::attribute_text(kAttributeName, id, quote)
                           : fmt::format(" {}={}", kAttributeName, id);
  return Edit{Span::empty_at(at), std::move(text)};
}

Result<Adoption, NodeIdError> adoption(std::string_view source, std::vector<Edit> edits,
                                       std::vector<Minted> minted) {
  auto applied = text::edit::apply_edits(source, edits);
  if (!applied) return fail(error(EditsFailed{std::move(applied.error())}));
  return Adoption{std::move(*applied), std::move(edits), std::move(minted)};
}

}  // namespace nolda::page::node_id
