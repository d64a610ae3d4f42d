#include "nolda/project/confirm.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <map>
#include <optional>

#include "nolda/fs/safe_file.hpp"
#include "nolda/hash/hash.hpp"
#include "nolda/project/persist.hpp"
#include "nolda/project/read_only.hpp"
#include "nolda/project/writer.hpp"

namespace nolda::project::confirm {

namespace {

std::string_view first8(std::string_view hash) { return hash.substr(0, 8); }

std::optional<std::string> id_of(tree::NodeRef node) {
  const auto id = node.id();
  if (!id) return std::nullopt;
  return std::string(*id);
}

// The host an anchor names in the page before the insert: the element itself for the child
// anchors, its parent for the sibling anchors, none at the document's ends.
std::optional<std::string> host_before(const mutate::Anchor& anchor,
                                       const tree::page::Page& before) {
  const mutate::NodeAddress* address = nullptr;
  bool parent = false;
  std::visit(
      [&](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, mutate::Anchor::FirstChildOf> ||
                      std::is_same_v<K, mutate::Anchor::LastChildOf>) {
          address = &kind.node;
        } else if constexpr (std::is_same_v<K, mutate::Anchor::Before> ||
                             std::is_same_v<K, mutate::Anchor::After>) {
          address = &kind.node;
          parent = true;
        }
      },
      anchor.kind);
  if (address == nullptr) return std::nullopt;
  auto node = address->resolve(before.document);
  if (!node) return std::nullopt;
  if (!parent) return id_of(*node);
  const std::optional<tree::NodeRef> up = node->parent();
  if (!up) return std::nullopt;
  return id_of(*up);
}

}  // namespace

std::optional<std::string> read_only_gate(std::string_view path,
                                          const session::page::PageSession& session) {
  if (!session.read_only && !read_only::is_read_only_area(path)) return std::nullopt;
  if (std::optional<std::string> sentence = read_only::read_only_refusal(path)) return sentence;
  return fmt::format("{} is read only.", path);
}

Result<void, std::string> ensure_expected_source(const std::filesystem::path& root,
                                                 std::string_view path,
                                                 const session::page::PageSession& session,
                                                 std::string_view expected,
                                                 std::string_view label) {
  if (std::optional<std::string> refusal = read_only_gate(path, session)) {
    return std::unexpected(std::move(*refusal));
  }
  const tree::page::Page* page = session::page::plannable_page(session);
  if (page == nullptr) {
    return std::unexpected(fmt::format("the Page is not renderable before {}", label));
  }
  const fs::FsResult<std::string> disk = fs::read_beneath(root, path);
  if (!disk) {
    return std::unexpected(
        fmt::format("could not confirm the Page before {}: {}", label, disk.error().text));
  }
  const std::string accepted = hash::blake3_hex(page->source);
  const bool accepted_ok = accepted == expected;
  const std::string on_disk = hash::blake3_hex(*disk);
  const bool disk_ok = session.unsaved ? *disk == session.source : on_disk == expected;
  if (accepted_ok && disk_ok) return {};
  fmt::print(stderr,
             "[nolda] stale receipt for {} before {}: expected {} accepted {} disk {} (dirty {})\n",
             path, label, first8(expected), first8(accepted), first8(on_disk), session.unsaved);
  std::fflush(stderr);
  const std::string_view reason = accepted_ok ? "the file on disk changed outside this session"
                                  : disk_ok   ? "the canvas is behind the last accepted write"
                                              : "the canvas and the file both moved";
  return std::unexpected(fmt::format(
      "the Page changed after geometry was measured ({}); measure again before {}", reason, label));
}

Result<std::string, std::string> ensure_landed_under(const session::types::PreparedWrite& write,
                                                     const mutate::Anchor& anchor,
                                                     const tree::page::Page& before) {
  if (write.minted.empty()) {
    return std::unexpected(std::string("an insert must mint exactly one id, minted 0"));
  }
  if (const auto bad = session::types::check_utf8(write.source)) {
    if (bad->error_len) {
      return std::unexpected(fmt::format("invalid utf-8 sequence of {} bytes from index {}",
                                         *bad->error_len, bad->valid_up_to));
    }
    return std::unexpected(
        fmt::format("incomplete utf-8 byte sequence from index {}", bad->valid_up_to));
  }
  ParseOutcome<tree::page::Page> parsed = tree::page::Page::parse(std::string_view(write.source));
  if (!parsed.value) return std::unexpected(std::string("the insert's output did not parse"));
  const tree::Document& document = parsed.value->document;
  std::map<std::string, std::size_t, std::less<>> counts;
  for (tree::NodeIndex i = 0; i < document.size(); ++i) {
    if (std::optional<std::string> id = id_of(document.node(i))) ++counts[*id];
  }
  const auto count_of = [&](std::string_view id) -> std::size_t {
    const auto found = counts.find(id);
    return found == counts.end() ? 0 : found->second;
  };
  const std::string& first = write.minted.front();
  if (const std::size_t count = count_of(first); count != 1) {
    return std::unexpected(fmt::format("id {} appears {} times after the insert", first, count));
  }
  const std::optional<tree::NodeIndex> inserted = document.node_by_id(first);
  if (!inserted) return std::unexpected(std::string("the minted id vanished"));
  for (std::size_t i = 1; i < write.minted.size(); ++i) {
    const std::string& id = write.minted[i];
    bool inside = false;
    if (count_of(id) == 1) {
      if (const std::optional<tree::NodeIndex> at = document.node_by_id(id)) {
        for (auto up = document.node(*at).parent(); up && !inside; up = up->parent()) {
          inside = id_of(*up) == first;
        }
      }
    }
    if (!inside) {
      return std::unexpected(
          fmt::format("an insert adds one element: {} is not inside {}", id, first));
    }
  }
  std::optional<std::string> host_after;
  for (auto up = document.node(*inserted).parent(); up; up = up->parent()) {
    if (up->is_element()) {
      host_after = id_of(*up);
      break;
    }
  }
  if (host_after == host_before(anchor, before)) return first;
  return std::unexpected(std::string("the inserted node did not land under the anchor's host"));
}

Result<std::string, std::string> write_and_install(working_copy::WorkingCopy* copy,
                                                   const std::filesystem::path& root,
                                                   std::string_view path,
                                                   session::page::PageSession& session,
                                                   session::types::PreparedWrite write) {
  if (std::optional<std::string> refusal = read_only_gate(path, session)) {
    return std::unexpected(std::move(*refusal));
  }
  constexpr std::string_view kStale = "the prepared write is stale";
  std::string source = write.source;
  const bool records = !std::holds_alternative<session::types::Unrecorded>(write.action);
  if (copy != nullptr) {
    switch (session::page::install(session, std::move(write), false)) {
      case session::page::InstallOutcome::Stale:
        return std::unexpected(std::string(kStale));
      case session::page::InstallOutcome::Nothing:
        break;
      case session::page::InstallOutcome::Installed:
        working_copy::mark(*copy, path);
        break;
    }
  } else {
    // Checked before the file is touched: a stale write must never reach the disk.
    if (write.session != session.id || write.revision != session.revision || session.page_stale) {
      return std::unexpected(std::string(kStale));
    }
    if (records) {
      const Outcome<void> written = persist::write_atomically(root, path, source);
      if (!written) return std::unexpected(written.error().to_string());
    }
    if (session::page::install(session, std::move(write), true) ==
        session::page::InstallOutcome::Stale) {
      return std::unexpected(std::string(kStale));
    }
  }
  if (session.page && session.page->source == source) writer::hand_over(root, path, session.page);
  return source;
}

Result<requests::StructuralOutcome, std::string> confirm_with_sidecar(
    working_copy::WorkingCopy* copy, const std::filesystem::path& root, std::string_view path,
    session::page::PageSession& session, session::types::PreparedWrite write,
    sidecar::patch::SidecarPatch patch) {
  requests::StructuralOutcome outcome;
  outcome.minted = write.minted;
  for (const session::types::MarkTransition& mark : write.marks) {
    patch.marks[mark.key] = mark.after != 0;
  }
  for (const session::types::BoardTransition& board : write.boards) {
    patch.positions[board.key] = board.after;
  }
  outcome.source = NOLDA_TRY(write_and_install(copy, root, path, session, std::move(write)));
  const bool empty = patch.positions.empty() && patch.widths.empty() && patch.marks.empty();
  if (!empty) {
    if (const Outcome<void> applied = sidecar::patch::apply_patch(root, patch); !applied) {
      outcome.sidecar = requests::SidecarFailure{applied.error().to_string(), std::move(patch)};
    }
  }
  return outcome;
}

Result<std::string, std::string> confirm_prepared_write(working_copy::WorkingCopy* copy,
                                                        const std::filesystem::path& root,
                                                        std::string_view path,
                                                        session::page::PageSession& session,
                                                        session::types::PreparedWrite write) {
  requests::StructuralOutcome outcome =
      NOLDA_TRY(confirm_with_sidecar(copy, root, path, session, std::move(write), {}));
  if (outcome.sidecar) {
    return std::unexpected(fmt::format(
        "project watcher failed: the change was written, but the auto-layout mark could not be "
        "saved: {}",
        outcome.sidecar->message));
  }
  return std::move(outcome.source);
}

}  // namespace nolda::project::confirm
