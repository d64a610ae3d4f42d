// nolda-inspect node-id OPERATION ...: node ids and where they come from.
//
//   encode NUMBER          {"value": NUMBER, "id": the id of that value}
//   draws SEED [COUNT]     {"seed": SEED, "ids": the first COUNT (default 10, at most
//                          100000) candidates of the id source seeded with SEED}
//   backfill PAGE|- SEED [QUOTE]
//                          an id for every layer of the page that has none, drawn from the
//                          source seeded with SEED: {"source": the new page, "edits": [{span,
//                          replacement}] against the old one, "minted": [{id, node}]}
//   write PAGE|- NODE ID [QUOTE]
//                          the edit that makes the element with node index NODE carry ID:
//                          {"edit": {span, replacement}, "source": the page with it}
//
// QUOTE is the quote written around a new id where the element shows none of its own:
// "double" (the default, as the engine's formatting preferences default), "single" or
// "none". A backfill refused prints the module's sentence; NODE that is not an element of
// the page is refused with "node {NODE} is not an element of the page".
#include <optional>
#include <string>
#include <vector>

#include "nolda/json/value.hpp"
#include "nolda/page/id_source.hpp"
#include "nolda/page/node_id.hpp"
#include "nolda/text/edit.hpp"
#include "nolda/tree/page.hpp"
#include "nolda/tree/tree.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

namespace json = nolda::json;
namespace node_id = nolda::page::node_id;
namespace id_source = nolda::page::id_source;
using nolda::tree::Quote;

constexpr std::uint64_t kMaxDraws = 100'000;

Got<std::optional<Quote>> quote_argument(const std::vector<std::string>& args, std::size_t at) {
  if (args.size() <= at) return std::optional<Quote>(Quote::Double);
  if (args[at] == "none") return std::optional<Quote>();
  if (const auto quote = nolda::tree::from_wire(args[at])) return std::optional<Quote>(*quote);
  return nolda::fail(usage(fmt::format("QUOTE is double, single or none, not \"{}\"", args[at])));
}

Got<json::Value> encode(const std::vector<std::string>& args) {
  const std::uint64_t value = NOLDA_TRY(whole_number(args[0], "NUMBER"));
  json::Value out = json::Value::object();
  out.set("value", value);
  out.set("id", id_source::encode(value));
  return out;
}

Got<json::Value> draws(const std::vector<std::string>& args) {
  const std::uint64_t seed = NOLDA_TRY(whole_number(args[0], "SEED"));
  const std::uint64_t count = args.size() > 1 ? NOLDA_TRY(whole_number(args[1], "COUNT")) : 10;
  if (count > kMaxDraws)
    return nolda::fail(usage(fmt::format("COUNT is at most {}, not {}", kMaxDraws, count)));
  const id_source::SeededIdSource source(seed);
  json::Value ids = json::Value::array();
  for (std::uint64_t i = 0; i < count; ++i) ids.push(text_value(source.next_id()));
  json::Value out = json::Value::object();
  out.set("seed", seed);
  out.set("ids", std::move(ids));
  return out;
}

Got<json::Value> backfill(const std::vector<std::string>& args) {
  const std::string input = NOLDA_TRY(read_input(args[0]));
  const std::uint64_t seed = NOLDA_TRY(whole_number(args[1], "SEED"));
  const std::optional<Quote> quote = NOLDA_TRY(quote_argument(args, 2));
  const auto page = nolda::tree::page::Page::parse(input);
  const auto adoption = node_id::backfill(id_source::SeededIdSource(seed), quote, *page.value);
  if (!adoption) return nolda::fail(refusal(adoption.error().to_string()));
  json::Value minted = json::Value::array();
  for (const node_id::Minted& m : adoption->minted) {
    json::Value one = json::Value::object();
    one.set("id", text_value(m.id));
    one.set("node", m.node);
    minted.push(std::move(one));
  }
  json::Value out = json::Value::object();
  out.set("source", text_value(adoption->source));
  out.set("edits", edits_value(adoption->edits));
  out.set("minted", std::move(minted));
  return out;
}

Got<json::Value> write(const std::vector<std::string>& args) {
  const std::string input = NOLDA_TRY(read_input(args[0]));
  const std::uint64_t node = NOLDA_TRY(whole_number(args[1], "NODE"));
  const std::optional<Quote> quote = NOLDA_TRY(quote_argument(args, 3));
  const auto page = nolda::tree::page::Page::parse(input);
  const nolda::tree::Document& document = page.value->document;
  const std::optional<nolda::Edit> edit =
      node < document.size() ? node_id::write_identity(quote, page.value->source, document.nodes,
                                                       nolda::tree::to_node_index(node), args[2])
                             : std::nullopt;
  if (!edit)
    return nolda::fail(refusal(fmt::format("node {} is not an element of the page", node)));
  const auto applied = nolda::text::edit::apply_edits(page.value->source, {*edit});
  if (!applied) return nolda::fail(refusal(applied.error().to_string()));
  json::Value out = json::Value::object();
  out.set("edit", edit_value(*edit));
  out.set("source", text_value(*applied));
  return out;
}

[[maybe_unused]] const bool registered =
    register_operation("node-id", "encode", "NUMBER", encode, 1, 1) &&
    register_operation("node-id", "draws", "SEED [COUNT]", draws, 1, 2) &&
    register_operation("node-id", "backfill", "PAGE|- SEED [double|single|none]", backfill, 2, 3) &&
    register_operation("node-id", "write", "PAGE|- NODE ID [double|single|none]", write, 3, 4);

}  // namespace
}  // namespace nolda_inspect
