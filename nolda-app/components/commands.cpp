#include "nolda-app/components/commands.hpp"

namespace nolda_app::components::commands {

namespace {

using namespace backend::row;

constexpr backend::CommandRow kRows[] = {
    {"create_component", kFromRequest, kRequest, kDefault},
    {"detach_instance", kFromRequest, kRequest, kDefault},
    {"place_component", kFromRequest, kRequest, kDefault},
    {"update_instances", kFromRequest, kRequest, kDefault},
    {"duplicate_variant", kFromRequest, kRequest, kDefault},
    {"set_instance_prop", kFromRequest, kRequest, kDefault},
    {"set_component_marker", kFromRequest, kRequest, kDefault},
    {"edit_variant_properties", kFromRequest, kRequest, kDefault},
    {"add_design_system", kFromRequest, kRequest, kDefault},
    {"remove_design_system", kFromRequest, kRequest, kDefault},
    {"set_node_design_system", kFromRequest, kRequest, kDefault},
    {"open_design_system", kFromRequest, kRequest, kDefault},
    {"design_system_names", kFromRequest, kRequest, kDefault},
    {"open_system_copy", kFromRequest, kRequest, kDefault},
    {"close_system_copy", kFromRequest, kRequest, kDefault},
    {"example_action", kFromRequest, kRequest, kDefault},
    {"system_history_step", kFromRequest, kRequest, kDefault},
    {"change_system_value", kFromRequest, kRequest, kDefault},
    {"project_system_action", kFromRequest, kRequest, kDefault},
    {"system_value_reach", kFromRequest, kRequest, kThread},
    {"design_system_guide", kFromRequest, kRequest, kDefault},
};

}  // namespace

std::span<const backend::CommandRow> rows() { return kRows; }

}  // namespace nolda_app::components::commands
