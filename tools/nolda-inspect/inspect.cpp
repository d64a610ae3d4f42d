#include "tools/nolda-inspect/inspect.hpp"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <utility>

#include "nolda/core/utf8.hpp"
#include "nolda/css/model.hpp"
#include "nolda/fs/safe_file.hpp"
#include "nolda/json/record.hpp"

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
