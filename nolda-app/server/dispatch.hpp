// Command dispatch: the one way a host request reaches its handler.
//
// `dispatch` checks a request (its command, its arguments, the binary body), catches up
// the held outside changes of the pages the request names, finds the command's row in
// the command table and runs its arm, or, for a command not built yet, reads what can be
// read and answers that it is not available yet. Every failure on the way is a
// `ServerError` whose sentence reaches the host unchanged as the request's error;
// `dispatch` writes no frame itself.
#pragma once

#include <string>
#include <vector>

#include "nolda-app/backend/handler.hpp"
#include "nolda-app/backend/host.hpp"
#include "nolda/json/document.hpp"

namespace nolda_app::server {

// Runs one request, checking in this order: a command name (`MissingCommand`), an object
// of arguments (`ArgumentsNotAnObject`), a body only for a command that accepts one
// (`BodyNotAccepted`), a known command (`UnknownCommand`). Callable on any thread; holds
// no lock while the handler runs.
backend::Answer dispatch(const backend::Host& host, const backend::Request& request);

// The held-page catch-up that runs before a command: collects the pages that `args`
// names (`held::named_pages`) and, when a project is open, takes in the outside changes
// held for them and for every stylesheet. Gives the pages named. Never fails: no open
// project (always the case for now) skips the taking in.
std::vector<std::string> catch_up_held_pages(const backend::Host& host, nolda::json::View args);

}  // namespace nolda_app::server
