#include "nolda-app/server/dispatch.hpp"

#include "nolda-app/backend/canvas.hpp"
#include "nolda-app/backend/command_row.hpp"
#include "nolda-app/backend/held.hpp"
#include "nolda-app/server/command_table.hpp"

namespace nolda_app::server {

using backend::ServerError;
using backend::ServerFailure;

std::vector<std::string> catch_up_held_pages(const backend::Host& host, nolda::json::View args) {
  std::vector<std::string> pages;
  backend::held::named_pages(args, pages);
  if (pages.empty()) return pages;

  // The writer slot is held only to see whether a project is open and, once opening
  // projects arrives, to take a shared handle to its held store; the held store's own
  // lock is taken after this one is released, never together with it.
  {
    auto slot = host.canvas().writer_slot.lock();
    if (!slot->has_value()) return pages;
  }

  // With a project open, the items held for these pages and for every stylesheet are
  // moved out under the held store's lock (`held::take_for_request`) and then, with no
  // lock held, each goes through `held::process`, before the command runs; what they do
  // does not concern the command. The open project's writer and its held store arrive
  // with opening projects; until then the slot is always empty and nothing is held.
  return pages;
}

backend::Answer dispatch(const backend::Host& host, const backend::Request& request) {
  if (!request.command) return nolda::fail(ServerError(ServerFailure::MissingCommand));
  if (request.args_not_object) return nolda::fail(ServerError(ServerFailure::ArgumentsNotAnObject));
  if (!request.body.empty() && !accepts_body(*request.command))
    return nolda::fail(ServerError(ServerFailure::BodyNotAccepted));

  // Nothing is held without an open project, so the pages named are not gathered then:
  // a frame can name millions of them.
  if (host.canvas().writer_slot.lock()->has_value()) (void)catch_up_held_pages(host, request.args);

  const backend::CommandRow* row = find_command(*request.command);
  if (row == nullptr)
    return nolda::fail(ServerError(ServerFailure::UnknownCommand, *request.command));
  if (row->arm == nullptr) return backend::answer_not_built(*row, request.args);
  return row->arm(host, request);
}

}  // namespace nolda_app::server
