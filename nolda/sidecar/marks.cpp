#include "nolda/sidecar/marks.hpp"

namespace nolda::sidecar::marks {

std::set<std::string> marks_of(const json::Object& document) {
  std::set<std::string> out;
  const json::Value* section = document.find("autoLayout");
  if (section == nullptr || !section->is_object()) return out;
  for (const json::Member& m : *section->as_object())
    if (m.value.as_bool() == true) out.insert(m.key);
  return out;
}

}  // namespace nolda::sidecar::marks
