#include "nolda/session/page.hpp"

#include <type_traits>
#include <utility>

#include "nolda/scene/scene.hpp"
#include "nolda/text/text.hpp"

namespace nolda::session::page {

namespace {

bool reads_cleanly(const ParseOutcome<tree::page::Page>& outcome) {
  return outcome.value && outcome.value->clean && outcome.clean();
}

OwnWrite own_write_of(std::string_view bytes) {
  return OwnWrite{std::string(bytes), hash::blake3(bytes)};
}

// The one edit from `from` to `to`, or nothing when they are equal or an offset does not fit.
std::optional<Edit> single_edit(std::string_view from, std::string_view to) {
  auto edit = text::edit::compute_single_edit(from, to);
  if (!edit) return std::nullopt;
  return std::move(*edit);
}

// An outside change between two scene pages is kept as one mergeable agent step: a run of
// such changes collapses into one undo entry that returns to the text before the first.
void record_scene_step(PageSession& session, std::string_view old_source,
                       std::string_view new_source) {
  std::string base(old_source);
  if (session.merging && !session.undo.empty() && session.undo.back().mergeable) {
    HistoryEntry newest = std::move(session.undo.back());
    session.undo.pop_back();
    auto earlier = text::edit::apply_edits(base, newest.edits);
    if (!earlier) {
      session.merging = false;
      return;
    }
    base = std::move(*earlier);
  }
  auto back = text::edit::compute_single_edit(new_source, base);
  if (!back || !back->has_value()) {
    // Equal texts (the run of changes came back to where it started), or offsets beyond
    // what a span holds: nothing to undo.
    session.merging = false;
    return;
  }
  session.merging = true;
  session.undo.push_back(HistoryEntry{
      .link = std::nullopt,
      .edits = {std::move(**back)},
      .marks = {},
      .boards = {},
      .label = std::string(kAgentSceneLabel),
      .step = next_step(),
      .mergeable = true,
  });
}

// Folds the change just installed into the newest undo entry, which then takes the page
// from its new text straight back to the text before that entry. An entry that would undo
// nothing, or whose edits no longer apply, is dropped.
void merge_into_newest(PageSession& session, const std::optional<std::string>& kept) {
  if (!session.merging) return;
  if (session.undo.empty() || !session.undo.back().mergeable || !kept) return;
  HistoryEntry& newest = session.undo.back();
  auto before = text::edit::apply_edits(*kept, newest.edits);
  std::optional<Edit> edit;
  bool dropped = !before.has_value();
  if (before) {
    auto back = text::edit::compute_single_edit(session.page->source, *before);
    if (back && back->has_value()) {
      edit = std::move(**back);
    } else {
      dropped = true;
    }
  }
  if (dropped) {
    session.undo.pop_back();
    session.merging = false;
    return;
  }
  newest.edits = {std::move(*edit)};
}

}  // namespace

bool within_envelope(const tree::page::Page& page, bool read_only) {
  if (read_only || page.source.size() > kMaxEditableBytes) return false;
  std::size_t with_id = 0;
  for (const tree::NodeData& node : page.document.nodes) {
    if (node.is_element() && node.id && ++with_id > kMaxEditableNodeIds) return false;
  }
  return true;
}

Opened PageSession::open(std::string_view bytes) {
  Opened opened;
  PageSession& session = opened.session;
  session.source = std::string(bytes);
  session.id = next_session_id();

  if (std::optional<Utf8Error> error = check_utf8(bytes)) {
    opened.cold_open.value = ColdOpen::NotText{*error};
    return opened;
  }
  ParseOutcome<tree::page::Page> outcome = tree::page::Page::parse(bytes);
  if (!reads_cleanly(outcome)) {
    opened.cold_open.value = ColdOpen::Unclean{std::move(outcome.diagnostics)};
    return opened;
  }
  session.editable = within_envelope(*outcome.value, session.read_only);
  session.page = std::make_shared<const tree::page::Page>(std::move(*outcome.value));
  opened.cold_open.value = ColdOpen::Clean{std::move(outcome.diagnostics)};
  return opened;
}

Observation observe(PageSession& session, std::string_view bytes) {
  const hash::Digest digest = hash::blake3(bytes);
  if (session.own_write && session.own_write->digest == digest &&
      session.own_write->bytes == bytes) {
    session.own_write.reset();
    return Observation{Observation::OwnWrite{}};
  }
  if (bytes == session.source) return Observation{Observation::Unchanged{}};

  // Changed outside the engine.
  session.own_write.reset();
  session.unsaved = false;
  ++session.revision;
  session.source = std::string(bytes);

  // Text that does not read cleanly keeps the last clean parse for display, but the page
  // no longer holds that text: until a clean change arrives nothing may be planned on it,
  // or a write would silently throw the outside change away.
  if (std::optional<Utf8Error> error = check_utf8(bytes)) {
    clear_history(session);
    session.editable = false;
    session.page_stale = true;
    return Observation{Observation::NotText{*error}};
  }
  ParseOutcome<tree::page::Page> outcome = tree::page::Page::parse(bytes);
  if (!reads_cleanly(outcome)) {
    clear_history(session);
    session.editable = false;
    session.page_stale = true;
    return Observation{Observation::Unclean{std::move(outcome.diagnostics)}};
  }

  std::shared_ptr<const tree::page::Page> previous = session.page;
  std::optional<Edit> edit;
  if (previous) edit = single_edit(previous->source, session.source);

  session.redo.clear();
  if (previous && scene::scene_root(*previous) && scene::scene_root(*outcome.value)) {
    record_scene_step(session, previous->source, session.source);
  } else {
    clear_history(session);
  }

  session.editable = within_envelope(*outcome.value, session.read_only);
  session.page = std::make_shared<const tree::page::Page>(std::move(*outcome.value));
  session.page_stale = false;
  return Observation{Observation::Reparsed{std::move(outcome.diagnostics), std::move(edit)}};
}

const tree::page::Page* plannable_page(const PageSession& session) {
  if (!session.page || session.page_stale) return nullptr;
  return session.page.get();
}

void clear_history(PageSession& session) {
  session.undo.clear();
  session.redo.clear();
  session.merging = false;
}

void push_paired_move(PageSession& session, std::uint64_t link, std::uint64_t step,
                      bool onto_undo) {
  HistoryEntry entry{
      .link = link,
      .edits = {},
      .marks = {},
      .boards = {},
      .label = std::string(kMoveLabel),
      .step = step,
      .mergeable = false,
  };
  (onto_undo ? session.undo : session.redo).push_back(std::move(entry));
}

InstallOutcome install(PageSession& session, PreparedWrite write, bool on_disk) {
  if (write.session != session.id || write.revision != session.revision) {
    return InstallOutcome::Stale;
  }
  // A write planned while the file held text that does not read cleanly was planned on a
  // parse that no longer matches the file; it must not land over the outside change.
  if (session.page_stale) return InstallOutcome::Stale;
  if (std::holds_alternative<types::Unrecorded>(write.action)) return InstallOutcome::Nothing;

  if (on_disk) {
    session.own_write = own_write_of(write.source);
    session.source = std::move(write.source);
    session.unsaved = false;
  } else {
    session.unsaved = true;
  }

  std::optional<std::string> kept;
  if (session.page) kept = session.page->source;
  session.page = std::make_shared<const tree::page::Page>(std::move(write.page));
  session.editable = within_envelope(*session.page, session.read_only);
  ++session.revision;

  std::visit(
      [&](auto& action) {
        using A = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<A, types::Unrecorded>) {
          // Answered above.
        } else if constexpr (std::is_same_v<A, types::Edits>) {
          session.undo.push_back(HistoryEntry{
              .link = std::nullopt,
              .edits = std::move(action.edits),
              .marks = std::move(write.marks),
              .boards = std::move(write.boards),
              .label = std::move(write.label),
              .step = next_step(),
              .mergeable = false,
          });
          session.redo.clear();
          session.merging = false;
        } else if constexpr (std::is_same_v<A, types::Undo>) {
          session.merging = false;
          std::optional<HistoryEntry> off;
          if (!session.undo.empty()) {
            off = std::move(session.undo.back());
            session.undo.pop_back();
          }
          Taken t = taken(off);
          session.redo.push_back(HistoryEntry{
              .link = std::nullopt,
              .edits = std::move(action.edits),
              .marks = types::reversed(write.marks),
              .boards = types::reversed(write.boards),
              .label = std::move(t.label),
              .step = t.step,
              .mergeable = t.mergeable,
          });
        } else if constexpr (std::is_same_v<A, types::Redo>) {
          session.merging = false;
          std::optional<HistoryEntry> off;
          if (!session.redo.empty()) {
            off = std::move(session.redo.back());
            session.redo.pop_back();
          }
          Taken t = taken(off);
          session.undo.push_back(HistoryEntry{
              .link = std::nullopt,
              .edits = std::move(action.edits),
              .marks = std::move(write.marks),
              .boards = std::move(write.boards),
              .label = std::move(t.label),
              .step = t.step,
              .mergeable = t.mergeable,
          });
        } else {
          static_assert(std::is_same_v<A, types::Merge>);
          merge_into_newest(session, kept);
        }
      },
      write.action);
  return InstallOutcome::Installed;
}

void record_paired_move(PageSession& session, const PageSession* earlier, std::uint64_t link,
                        std::uint64_t step) {
  if (earlier == nullptr) {
    session.undo.clear();
  } else if (earlier != &session) {
    session.undo = earlier->undo;
  }
  session.redo.clear();
  push_paired_move(session, link, step, true);
}

void restored(PageSession& session, const PageSession* replaced) {
  if (replaced != nullptr) {
    session.revision = replaced->revision + 1;
    session.id = replaced->id;
  } else {
    session.id = next_session_id();
    ++session.revision;
  }
  session.own_write = own_write_of(session.source);
  session.merging = false;
}

}  // namespace nolda::session::page
