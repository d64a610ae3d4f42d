#include "nolda-app/vectors/commands.hpp"

namespace nolda_app::vectors::commands {

namespace {

using namespace backend::row;

constexpr backend::CommandRow kRows[] = {
    {"create_vector", kFromRequest, kRequest, kDefault},
    {"import_vector", kFromRequest, kRequest, kDefault},
    {"vector_facts", kFromRequest, kRequest, kDefault},
    {"vector_edit", kFromRequest, kRequest, kDefault},
    {"vector_cancel", kFromRequest, kRequest, kDefault},
    {"vector_snapshot", kFromRequest, kRequest, kDefault},
    {"vector_export", kFromRequest, kRequest, kDefault},
    {"vector_asset", kFromRequest, kRequest, kDefault},
    {"vector_picture", kFromRequest, kRequest, kDefault, kBody},
};

}  // namespace

std::span<const backend::CommandRow> rows() { return kRows; }

}  // namespace nolda_app::vectors::commands
