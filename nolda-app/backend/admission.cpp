#include "nolda-app/backend/admission.hpp"

#include "nolda/json/value.hpp"

namespace nolda_app::backend::admission {

bool admitted(const HostAnswer& answer) {
  if (!answer) return true;
  return answer->as_bool().value_or(true);
}

bool HostAsk::operator()() const {
  return admitted(ask(*host, host_command::kBackgroundAdmission, nolda::json::Value::object(),
                      nullptr, kBudget));
}

Admission<HostAsk> of_host(const Host& host) { return Admission<HostAsk>(HostAsk{&host}, kMemory); }

}  // namespace nolda_app::backend::admission
