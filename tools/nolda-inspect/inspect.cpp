#include "tools/nolda-inspect/inspect.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "nolda/core/utf8.hpp"
#include "nolda/css/model.hpp"
#include "nolda/fs/safe_file.hpp"
#include "nolda/json/record.hpp"
#include "nolda/json/write.hpp"

namespace nolda_inspect {

namespace json = nolda::json;

Failure refusal(std::string sentence) { return Failure{1, std::move(sentence)}; }
Failure usage(std::string sentence) { return Failure{2, std::move(sentence)}; }

std::uint64_t input_cap() { return nolda::fs::kDefaultReadCap; }

Got<std::string> read_input(std::string_view arg) {
  auto read = arg == "-" ? nolda::fs::read_stream(STDIN_FILENO, input_cap())
                         : nolda::fs::read_path(std::filesystem::path(arg), input_cap());
  if (!read) {
    const std::string_view name = arg == "-" ? "standard input" : arg;
    return nolda::fail(usage(fmt::format("{}: {}", name, read.error().text)));
  }
  return std::move(*read);
}

bool print_line(const nolda::json::Value& value) {
  auto written = nolda::json::to_compact(value);
  if (!written) return false;
  written->push_back('\n');
  std::fwrite(written->data(), 1, written->size(), stdout);
  std::fflush(stdout);
  return true;
}

int run_script(std::string_view tool, std::string_view script,
               const std::function<Got<nolda::json::Value>(std::string_view)>& run_line) {
  std::optional<Failure> failed;
  const auto read = for_each_line(script, [&](std::string_view line) {
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) return true;
    auto answer = run_line(line);
    if (!answer) {
      failed = answer.error();
      return false;
    }
    return print_line(*answer);
  });
  if (!read) failed = read.error();
  if (!failed) return 0;
  std::fprintf(stderr, "nolda-inspect %.*s: %s\n", static_cast<int>(tool.size()), tool.data(),
               failed->sentence.c_str());
  return failed->status;
}

Got<void> for_each_line(std::string_view arg, const std::function<bool(std::string_view)>& each) {
  const std::string name = arg == "-" ? "standard input" : std::string(arg);
  const auto failed = [&](std::string why) {
    return nolda::fail(usage(fmt::format("{}: {}", name, why)));
  };
  // A script is read as it is written, from a FIFO too (the open waits for its writer): it
  // is the test's own input, not a project file.
  nolda::fs::Fd owned;
  int fd = STDIN_FILENO;
  if (arg != "-") {
    owned.reset(::open(std::string(arg).c_str(), O_RDONLY | O_CLOEXEC));
    if (!owned.valid()) return failed(std::strerror(errno));
    fd = owned.get();
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return failed(std::strerror(EISDIR));
  // Lines are handed on as soon as their line feed has arrived; a line is held whole, up to
  // the input cap, so an endless one cannot take all memory.
  std::string pending;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(std::strerror(errno));
    if (n == 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
      if (!each(std::string_view(pending).substr(start, end - start))) return {};
    pending.erase(0, start);
    if (pending.size() > input_cap())
      return failed(fmt::format("a line is longer than {} bytes", input_cap()));
  }
  if (!pending.empty()) each(pending);
  return {};
}

Got<std::string> json_argument(std::string_view arg) {
  if (arg.starts_with('@')) return read_input(arg.substr(1));
  return std::string(arg);
}

Got<std::uint64_t> whole_number(std::string_view arg, std::string_view what) {
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), n);
  if (arg.empty() || ec != std::errc() || end != arg.data() + arg.size())
    return nolda::fail(usage(fmt::format("{} must be a whole number, not \"{}\"", what, arg)));
  return n;
}

std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t length = nolda::utf8::sequence_length(s, i);
    if (length == 0) {
      nolda::utf8::append_code_point(out, nolda::utf8::kReplacementCharacter);
      i += 1;
    } else {
      out.append(s.substr(i, length));
      i += length;
    }
  }
  return out;
}

json::Value text_value(std::string_view s) { return json::Value(valid_utf8(s)); }

json::Value span_value(nolda::Span s) {
  return json::Value::array({json::Value(s.start), json::Value(s.end)});
}

json::Value optional_text_value(const std::optional<std::string>& s) {
  return s ? text_value(*s) : json::Value();
}

json::Value spanned_value(std::string_view source, nolda::Span s, std::uint64_t base) {
  json::Value out = json::Value::object();
  out.set("span", span_value(s));
  const nolda::Span in_source = s.start >= base
                                    ? nolda::Span{static_cast<nolda::ByteOffset>(s.start - base),
                                                  static_cast<nolda::ByteOffset>(s.end - base)}
                                    : nolda::Span{1, 0};
  out.set("text", text_value(nolda::css::model::Stylesheet::text_at(source, in_source)));
  return out;
}

json::Value diagnostic_value(const nolda::Diagnostic& d) {
  json::Value out = json::Value::object();
  out.set("message", text_value(d.message));
  out.set("line", d.line ? json::Value(*d.line) : json::Value());
  out.set("span", span_value(d.span));
  out.set("severity", nolda::text::parse::to_wire(d.severity));
  return out;
}

json::Value edit_value(const nolda::Edit& edit) {
  json::Value out = json::Value::object();
  out.set("span", span_value(edit.span));
  out.set("replacement", text_value(edit.replacement));
  return out;
}

json::Value edits_value(const std::vector<nolda::Edit>& edits) {
  json::Value out = json::Value::array();
  for (const nolda::Edit& e : edits) out.push(edit_value(e));
  return out;
}

namespace {

// An edit as the command line gives it; its span is checked when it becomes an `Edit`.
struct SpanArgument {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};
struct EditArgument {
  SpanArgument span;
  std::string replacement;
};

[[maybe_unused]] auto json_record(json::Of<SpanArgument>) {
  return json::record<SpanArgument>("Span", json::field("start", &SpanArgument::start),
                                    json::field("end", &SpanArgument::end));
}
[[maybe_unused]] auto json_record(json::Of<EditArgument>) {
  return json::record<EditArgument>("Edit", json::field("span", &EditArgument::span),
                                    json::field("replacement", &EditArgument::replacement));
}

}  // namespace

Got<std::vector<nolda::Edit>> edits_argument(std::string_view arg, std::string_view what) {
  const std::string text = NOLDA_TRY(json_argument(arg));
  auto read = json::from_text<std::vector<EditArgument>>(text);
  if (!read) return nolda::fail(usage(fmt::format("{}: {}", what, read.error().to_string())));
  std::vector<nolda::Edit> edits;
  for (EditArgument& e : *read) {
    auto span = nolda::Span::make(e.span.start, e.span.end);
    if (!span) return nolda::fail(usage(fmt::format("{}: {}", what, span.error().to_string())));
    edits.push_back(nolda::Edit{*span, std::move(e.replacement)});
  }
  return edits;
}

}  // namespace nolda_inspect
