// The mutation engine's settings: where planners take new node ids from and how they
// write what the page shows no style for.
//
// Callers make an engine for an operation and drop it afterwards; no operation changes
// an engine. Copies share one id source, so ids drawn through either copy come from the
// same sequence (which is what a caller sharing a seeded source wants).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "nolda/page/id_source.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::mutate::engine {

using NodeIdSource = page::id_source::NodeIdSource;

// The indentation unit used when a page shows none of its own.
enum class IndentKind : std::uint8_t { Spaces = 0, Tab = 1 };

class Engine {
 public:
  // Random ids, no wanted ids, two-space indentation, double quotes.
  Engine();
  // The same as the default engine; spelled for callers that read better with a name.
  static Engine make() { return Engine(); }

  // The same engine taking its ids from `source`; a null source leaves the current one.
  Engine with_id_source(std::shared_ptr<const NodeIdSource> source) const;
  // The same engine with this map of wanted ids, replacing the previous one.
  Engine with_wanted_ids(std::map<std::string, std::string> wanted) const;

  // Never null.
  const NodeIdSource& id_source() const { return *id_source_; }
  const std::shared_ptr<const NodeIdSource>& shared_id_source() const { return id_source_; }

  // For a copied node: the id it carries mapped to the id it must receive.
  std::map<std::string, std::string> wanted_ids;
  IndentKind indent_kind = IndentKind::Spaces;
  std::uint8_t indent_width = 2;
  // The quote for a written attribute value when the element shows none of its own;
  // absent writes the value without quotes.
  std::optional<tree::Quote> attribute_quote = tree::Quote::Double;

 private:
  std::shared_ptr<const NodeIdSource> id_source_;
};

}  // namespace nolda::mutate::engine
