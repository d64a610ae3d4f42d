#include "nolda-app/publications/commands.hpp"

namespace nolda_app::publications::commands {

namespace {

using namespace backend::row;

constexpr backend::CommandRow kRows[] = {
    {"doc_open", kFromRequest, kRequest, kDefault},
    {"doc_edit", kFromRequest, kRequest, kDefault},
    {"map_edit", kFromRequest, kRequest, kDefault},
    {"save_doc_template", kFromRequest, kRequest, kDefault},
    {"create_publication", kFromRequest, kRequest, kDefault},
    {"publication_edit", kFromRequest, kRequest, kDefault},
    {"publication_cover", kFromRequest, kRequest, kDefault},
    {"store_publication_cover", kFromRequest, kRequest, kResourceLane, kBody},
    {"export_publication", kFromRequest, kRequest, kDefault},
    {"export_design_pdf", kFromRequest, kRequest, kThread},
    {"set_publication_guides", kFromRequest, kRequest, kDefault},
};

}  // namespace

std::span<const backend::CommandRow> rows() { return kRows; }

}  // namespace nolda_app::publications::commands
