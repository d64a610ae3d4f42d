#include "nolda-app/agents/commands.hpp"

namespace nolda_app::agents::commands {

namespace {

using backend::FlatKey;
using backend::KeyKind;
using namespace backend::row;

constexpr FlatKey kAnswerCanvasMap[] = {{"id", KeyKind::Unsigned}, {"answer", KeyKind::Record}};
constexpr FlatKey kAnswerComputedQuery[] = {{"id", KeyKind::Unsigned}, {"answer", KeyKind::Record}};
constexpr FlatKey kAdmitRemote[] = {{"url", KeyKind::RequiredString}};
constexpr FlatKey kAnswerCaptureRequest[] = {{"id", KeyKind::RequiredString},
                                             {"allow", KeyKind::RequiredBool}};

constexpr backend::CommandRow kRows[] = {
    {"record_selection", kFromRequest, kRequest, kDefault},
    {"answer_canvas_map", kFromKeys, kAnswerCanvasMap, kReader},
    {"answer_computed_query", kFromKeys, kAnswerComputedQuery, kReader},
    {"admit_remote", kFromKeys, kAdmitRemote, kThread},
    {"capture_requests", kFromNothing, kNoKeys, kDefault},
    {"answer_capture_request", kFromKeys, kAnswerCaptureRequest, kDefault},
    {"import_page_from_url", kFromRequest, kRequest, kDefault},
    {"cancel_page_import", kFromRequest, kRequest, kDefault},
    {"retry_page_import", kFromRequest, kRequest, kDefault},
};

}  // namespace

std::span<const backend::CommandRow> rows() { return kRows; }

}  // namespace nolda_app::agents::commands
