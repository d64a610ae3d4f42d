#include "nolda-app/backend/command_row.hpp"

#include <cstdint>
#include <optional>

namespace nolda_app::backend {

nolda::Result<void, ServerError> read_flat_keys(std::span<const FlatKey> keys,
                                                nolda::json::View args) {
  for (const FlatKey& key : keys) {
    switch (key.kind) {
      case KeyKind::Record:
      case KeyKind::Word:
        return {};
      case KeyKind::RequiredString:
        NOLDA_TRY_VOID(required_string(args, key.name));
        break;
      case KeyKind::RequiredPath:
        NOLDA_TRY_VOID(required_path(args, key.name));
        break;
      case KeyKind::OptionalString:
        NOLDA_TRY_VOID(optional_string(args, key.name));
        break;
      case KeyKind::OptionalStringSet:
        NOLDA_TRY_VOID(optional_field<std::string>(args, key.name));
        break;
      case KeyKind::RequiredBool:
        NOLDA_TRY_VOID(required_bool(args, key.name));
        break;
      case KeyKind::OptionalBool:
        NOLDA_TRY_VOID(optional_bool(args, key.name));
        break;
      case KeyKind::OptionalBoolSet:
        NOLDA_TRY_VOID(optional_field<bool>(args, key.name));
        break;
      case KeyKind::Unsigned:
        NOLDA_TRY_VOID(field<std::uint64_t>(args, key.name));
        break;
      case KeyKind::List:
        NOLDA_TRY_VOID(required_list(args, key.name));
        break;
      case KeyKind::AnyValue:
        // Any value reads, and is left where it is.
        break;
    }
  }
  return {};
}

Answer answer_not_built(const CommandRow& row, nolda::json::View args) {
  switch (row.source) {
    case RequestSource::Nothing:
    case RequestSource::Request:
      break;
    case RequestSource::WholeArgs:
      if (row.read_args != nullptr) NOLDA_TRY_VOID(row.read_args(args));
      break;
    case RequestSource::FlatKeys:
      NOLDA_TRY_VOID(read_flat_keys(row.keys, args));
      break;
  }
  return nolda::fail(ServerError(ServerFailure::NotAvailableYet));
}

}  // namespace nolda_app::backend
