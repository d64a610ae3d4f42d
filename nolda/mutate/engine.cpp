#include "nolda/mutate/engine.hpp"

#include <utility>

namespace nolda::mutate::engine {

Engine::Engine() : id_source_(std::make_shared<const page::id_source::RandomIdSource>()) {}

Engine Engine::with_id_source(std::shared_ptr<const NodeIdSource> source) const {
  Engine copy = *this;
  if (source) copy.id_source_ = std::move(source);
  return copy;
}

Engine Engine::with_wanted_ids(std::map<std::string, std::string> wanted) const {
  Engine copy = *this;
  copy.wanted_ids = std::move(wanted);
  return copy;
}

}  // namespace nolda::mutate::engine
