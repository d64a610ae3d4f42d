#include "nolda/text/parse.hpp"

#include <fmt/format.h>

#include <utility>

namespace nolda::text::parse {

std::string too_large_message(std::string_view what, std::size_t size) {
  return fmt::format("this {} is {} bytes long; sources over {} bytes (64 MiB) are not read", what,
                     size, kMaxSourceBytes);
}

std::string unlisted_message(std::size_t count) {
  return fmt::format("{} more problems were found and are not listed", count);
}

void Findings::add(Diagnostic d) {
  if (full()) {
    count(d.span, d.severity);
    return;
  }
  bytes_ += d.message.size();
  listed_.push_back(std::move(d));
}

void Findings::count(Span span, Severity severity) {
  if (unlisted_.count == 0) unlisted_.first = span;
  ++unlisted_.count;
  if (severity == Severity::Error) unlisted_.error = true;
}

void Findings::append(std::vector<Diagnostic> later, const Unlisted& unlisted) {
  for (Diagnostic& d : later) add(std::move(d));
  if (unlisted.count == 0) return;
  if (unlisted_.count == 0) unlisted_.first = unlisted.first;
  unlisted_.count += unlisted.count;
  unlisted_.error = unlisted_.error || unlisted.error;
}

void Findings::rewind(const Mark& m) {
  listed_.resize(m.listed);
  bytes_ = m.bytes;
  unlisted_ = m.unlisted;
}

std::vector<Diagnostic> Findings::finish() && {
  return with_unlisted(std::move(listed_), unlisted_);
}

std::vector<Diagnostic> with_unlisted(std::vector<Diagnostic> listed, const Unlisted& unlisted) {
  if (unlisted.count > 0) {
    listed.push_back(Diagnostic{unlisted_message(unlisted.count), std::nullopt, unlisted.first,
                                unlisted.error ? Severity::Error : Severity::Warning});
  }
  return listed;
}

}  // namespace nolda::text::parse
