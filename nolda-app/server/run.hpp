// The engine's start-up and shutdown.
//
// Engine lifecycle:
//
//   Starting ──initialize ok──▶ Serving ──end of input / shutdown / bad frame──▶ Stopping
//      │                                                                         │
//      └──initialize fails──▶ Ended (status 1)        shutdown sequence done ──▶ Ended
#pragma once

#include "nolda-app/backend/error.hpp"
#include "nolda-app/backend/host.hpp"
#include "nolda/core/result.hpp"

namespace nolda_app::server {

// Start-up's first steps: names the application data folder and creates it. Fails with
// `NoDataDirectory` when no folder can be named, or with `DataDirectoryNotCreated` when
// it cannot be created.
nolda::Result<void, backend::ServerError> initialize(const backend::Host& host);

// Runs the engine over two file descriptors: builds the shared state, starts up, runs
// the lanes and the reader loop, then shuts down in order and answers `shutdown` last.
// Succeeds when the loop ended by end of input or `shutdown`; otherwise the error that
// ended it.
nolda::Result<void, backend::ServerError> run_on(int in_fd, int out_fd);

// `run_on` over standard input and output, with SIGPIPE ignored.
nolda::Result<void, backend::ServerError> run();

}  // namespace nolda_app::server
