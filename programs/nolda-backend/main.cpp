// nolda-backend: the engine the desktop host starts with pipes and drives with frames on
// standard input and output. Takes no arguments. Exits with 0 after the end of its input
// or a `shutdown`; otherwise prints "Nolda backend failed: {sentence}" on standard error
// and exits with 1.
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>
#include <string_view>

#include "nolda-app/server/run.hpp"

namespace {

int fail(std::string_view sentence) {
  std::string line = "Nolda backend failed: ";
  line += sentence;
  line.push_back('\n');
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return 1;
}

}  // namespace

int main() {
  try {
    auto ran = nolda_app::server::run();
    if (!ran) return fail(ran.error().to_string());
    return 0;
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    return fail("The engine stopped unexpectedly.");
  }
}
