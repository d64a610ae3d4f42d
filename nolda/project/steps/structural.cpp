#include "nolda/project/steps/structural.hpp"

#include <unistd.h>

#include <cerrno>

#include "nolda/project/confirm.hpp"
#include "nolda/session/prepare.hpp"

namespace nolda::project::steps::structural {

Result<void, std::string> ensure_copy_source(const std::filesystem::path& root,
                                             std::string_view path,
                                             const session::page::PageSession& session,
                                             std::string_view expected, std::string_view label) {
  if (!confirm::ensure_expected_source(root, path, session, expected, label)) {
    return std::unexpected(std::string(kStaleCopy));
  }
  return {};
}

Result<session::types::PreparedWrite, mutate::MutateError> prepare_copy_to_canvas(
    const session::page::PageSession& session, std::string source,
    const std::vector<text::edit::Edit>& edits) {
  session::types::PreparedWrite write =
      NOLDA_TRY(session::prepare::prepare_applied(session, std::move(source), edits, {}));
  write.label = session::types::history_label(kCopyLabel);
  return write;
}

fs::FsResult<void> write_new_file(fs::Fd fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(fs::FsError::os(errno));
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (::fsync(fd.get()) != 0) return std::unexpected(fs::FsError::os(errno));
  if (::close(fd.release()) != 0) return std::unexpected(fs::FsError::os(errno));
  return {};
}

}  // namespace nolda::project::steps::structural
