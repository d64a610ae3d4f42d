#include "nolda/session/theme/theme.hpp"

#include <utility>

#include "nolda/css/model.hpp"
#include "nolda/css/mutate/engine.hpp"
#include "nolda/css/scope_values.hpp"
#include "nolda/session/theme/beside.hpp"
#include "nolda/session/types.hpp"

namespace nolda::session::theme {
namespace {

constexpr std::string_view kPresentTag{"present\0", 8};
constexpr std::string_view kMissingTag{"missing\0", 8};

bool is_utf8(std::string_view bytes) { return !session::check_utf8(bytes).has_value(); }

std::unexpected<ThemeSessionError> refuse(auto kind) {
  return std::unexpected(ThemeSessionError{std::move(kind)});
}

}  // namespace

hash::Digest file_state_digest(bool present, std::string_view bytes) {
  hash::Blake3 hasher;
  hasher.update(present ? kPresentTag : kMissingTag);
  if (present) hasher.update(bytes);
  return hasher.finish();
}

std::string file_state_hash(bool present, std::string_view bytes) {
  return hash::to_hex(file_state_digest(present, bytes));
}

std::optional<SystemPart> changed_system(const css::model::Stylesheet& old_sheet,
                                         std::string_view new_text) {
  auto reread = css::model::Stylesheet::parse(new_text);
  if (!reread.value) return std::nullopt;
  const auto before = css::scope_values::declared(old_sheet);
  const auto after = css::scope_values::declared(*reread.value);
  std::optional<css::scope_values::Marks> differing;
  auto differs = [&](const css::scope_values::Marks& key) {
    const auto b = before.find(key);
    const auto a = after.find(key);
    if (b == before.end() || a == after.end()) return true;
    return b->second != a->second;
  };
  auto note = [&](const css::scope_values::Marks& key) {
    if (!differs(key)) return true;
    if (differing && *differing != key) return false;
    differing = key;
    return true;
  };
  for (const auto& [key, _] : before)
    if (!note(key)) return std::nullopt;
  for (const auto& [key, _] : after)
    if (!note(key)) return std::nullopt;
  if (!differing) return std::nullopt;
  return SystemPart{differing->empty() ? std::string("default") : differing->front(), std::nullopt};
}

std::string ThemeSessionError::to_string() const {
  struct Sentence {
    std::string operator()(const error::Stale&) const {
      return "the expected theme source is stale";
    }
    std::string operator()(const error::NotUtf8&) const {
      return "the configured theme is not valid UTF-8";
    }
    std::string operator()(const error::NotClean&) const {
      return "the configured theme did not parse cleanly";
    }
    std::string operator()(const error::NothingToUndo&) const {
      return "theme history has nothing to undo";
    }
    std::string operator()(const error::NothingToRedo&) const {
      return "theme history has nothing to redo";
    }
    std::string operator()(const error::PreparedStale&) const {
      return "the prepared theme write is stale";
    }
    std::string operator()(const css::mutate::MutateError& e) const { return e.to_string(); }
    std::string operator()(const ApplyError& e) const { return e.to_string(); }
  };
  return std::visit(Sentence{}, kind);
}

ThemeSession ThemeSession::open(bool present, std::string bytes) {
  ThemeSession session;
  session.present = present;
  if (present) session.source = std::move(bytes);
  return session;
}

std::string ThemeSession::source_hash() const { return file_state_hash(present, source); }

Observation ThemeSession::observe(bool disk_present, std::string_view disk_bytes) {
  const std::string_view bytes = disk_present ? disk_bytes : std::string_view();
  const hash::Digest digest = file_state_digest(disk_present, bytes);
  if (pending_write && pending_digest == digest && pending_present == disk_present &&
      *pending_write == bytes) {
    pending_write.reset();
    return Observation::OwnWrite;
  }
  if (present == disk_present && source == bytes) return Observation::Unchanged;
  present = disk_present;
  source.assign(bytes);
  pending_write.reset();
  undo.clear();
  redo.clear();
  ++revision;
  return Observation::ChangedOutside;
}

Result<PreparedThemeWrite, ThemeSessionError> ThemeSession::prepare_edits(
    std::string_view expected_hash, const std::vector<Edit>& edits,
    std::optional<std::uint64_t> group) const {
  if (expected_hash != source_hash()) return refuse(error::Stale{});
  if (!is_utf8(source)) return refuse(error::NotUtf8{});
  auto text = text::edit::apply_edits(source, edits);
  if (!text) return refuse(std::move(text.error()));
  auto inverse = text::edit::invert(source, edits);
  if (!inverse) return refuse(std::move(inverse.error()));
  if (*text == source) return PreparedThemeWrite{{action::Unchanged{}}, std::move(*text), revision};
  HistoryEntry entry{group, std::move(*inverse), std::nullopt, session::next_step(), present};
  return PreparedThemeWrite{{action::Edit{std::move(entry)}}, std::move(*text), revision};
}

Result<PreparedThemeWrite, ThemeSessionError> ThemeSession::prepare_variable(
    std::string_view expected_hash, const css::mutate::mutation::VariableMutation& mutation,
    const text::indent::Indent& indent) const {
  if (expected_hash != source_hash()) return refuse(error::Stale{});
  if (!is_utf8(source)) return refuse(error::NotUtf8{});
  auto read = css::model::Stylesheet::parse(std::string_view(source));
  if (!read.value || !read.clean() || !read.value->clean) return refuse(error::NotClean{});
  const css::model::Stylesheet& sheet = *read.value;
  auto planned = css::mutate::engine::Engine{}.apply(indent, sheet, mutation);
  if (!planned) return refuse(std::move(planned.error()));
  // An edit list that changes nothing is no step: recording it would give the host an
  // undo that does nothing.
  if (planned->edits.empty() || planned->text == source)
    return PreparedThemeWrite{{action::Unchanged{}}, std::move(planned->text), revision};
  std::optional<SystemPart> system = changed_system(sheet, planned->text);
  auto inverse = text::edit::invert(source, planned->edits);
  if (!inverse) return refuse(std::move(inverse.error()));
  HistoryEntry entry{std::nullopt, std::move(*inverse), std::move(system), session::next_step(),
                     present};
  return PreparedThemeWrite{{action::Edit{std::move(entry)}}, std::move(planned->text), revision};
}

Result<PreparedThemeWrite, ThemeSessionError> ThemeSession::prepare_undo(
    std::string_view expected_hash) const {
  if (expected_hash != source_hash()) return refuse(error::Stale{});
  if (undo.empty()) return refuse(error::NothingToUndo{});
  return prepare_history(undo.back(), true);
}

Result<PreparedThemeWrite, ThemeSessionError> ThemeSession::prepare_history(
    const HistoryEntry& entry, bool take_undo) const {
  if (!is_utf8(source)) return refuse(error::NotUtf8{});
  auto text = text::edit::apply_edits(source, entry.edits);
  if (!text) return refuse(std::move(text.error()));
  auto inverse = text::edit::invert(source, entry.edits);
  if (!inverse) return refuse(std::move(inverse.error()));
  std::optional<std::string> new_source;
  if (entry.present) {
    new_source = std::move(*text);
  } else if (!text->empty()) {
    // The step leads to a state without theme.css, so the session will hold the empty
    // text; the opposite entry must restore the current state from that text, not from
    // the bytes the edits happened to leave.
    inverse = std::vector<Edit>{};
    if (!source.empty()) inverse->push_back(Edit::make(Span::empty_at(0), source));
  }
  HistoryEntry opposite{entry.group, std::move(*inverse), entry.system, entry.step, present};
  WriteAction action = take_undo ? WriteAction{action::Undo{std::move(opposite)}}
                                 : WriteAction{action::Redo{std::move(opposite)}};
  return PreparedThemeWrite{std::move(action), std::move(new_source), revision};
}

Result<ThemeSnapshot, ThemeSessionError> ThemeSession::confirm_write(PreparedThemeWrite prepared) {
  if (prepared.revision != revision) return refuse(error::PreparedStale{});
  if (prepared.action.unchanged()) return snapshot();

  present = prepared.source.has_value();
  source = present ? std::move(*prepared.source) : std::string();
  pending_write = source;
  pending_digest = file_state_digest(present, source);
  pending_present = present;
  ++revision;

  struct Move {
    ThemeSession& s;
    void operator()(action::Unchanged&) const {}
    void operator()(action::Edit& a) const {
      s.undo.push_back(std::move(a.entry));
      s.redo.clear();
    }
    void operator()(action::Undo& a) const {
      if (!s.undo.empty()) s.undo.pop_back();
      s.redo.push_back(std::move(a.entry));
    }
    void operator()(action::Redo& a) const {
      if (!s.redo.empty()) s.redo.pop_back();
      s.undo.push_back(std::move(a.entry));
    }
    void operator()(action::Beside& a) const {
      s.undo = beside::carried(s.undo, a.edit);
      s.redo = beside::carried(s.redo, a.edit);
    }
  };
  std::visit(Move{*this}, prepared.action.kind);
  return snapshot();
}

ThemeSnapshot ThemeSession::snapshot() const {
  return ThemeSnapshot{source, source_hash(), revision, !undo.empty(), !redo.empty(), present};
}

}  // namespace nolda::session::theme
