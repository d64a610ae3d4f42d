#include "nolda/project/writer.hpp"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace nolda::project::writer {

namespace {

using Key = std::pair<std::string, std::string>;

struct Accepted {
  std::mutex lock;
  std::map<Key, std::shared_ptr<const tree::page::Page>> pages;
};

Accepted& accepted() {
  static Accepted* const instance = new Accepted();  // never destroyed: used until exit
  return *instance;
}

}  // namespace

void hand_over(const std::filesystem::path& root, std::string_view path,
               std::shared_ptr<const tree::page::Page> page) {
  Key key{root.string(), std::string(path)};
  std::shared_ptr<const tree::page::Page> replaced;  // released outside the lock
  {
    Accepted& all = accepted();
    const std::lock_guard guard(all.lock);
    auto& slot = all.pages[std::move(key)];
    replaced = std::exchange(slot, std::move(page));
  }
}

std::shared_ptr<const tree::page::Page> take_accepted(const std::filesystem::path& root,
                                                      std::string_view path) {
  Accepted& all = accepted();
  const std::lock_guard guard(all.lock);
  const auto found = all.pages.find(Key{root.string(), std::string(path)});
  if (found == all.pages.end()) return nullptr;
  std::shared_ptr<const tree::page::Page> page = std::move(found->second);
  all.pages.erase(found);
  return page;
}

}  // namespace nolda::project::writer
