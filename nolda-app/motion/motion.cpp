#include "nolda-app/motion/motion.hpp"

#include <string_view>

namespace nolda_app::motion {

bool narrow_pieces_switch(const char* value) {
  return value == nullptr || std::string_view(value) != "0";
}

}  // namespace nolda_app::motion
