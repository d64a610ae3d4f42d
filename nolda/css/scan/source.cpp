#include "nolda/css/scan/source.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"

namespace nolda::css::scan::source {

namespace {

struct OpenBlock {
  std::string prelude;
  std::size_t start = 0;
};

// The piece `text[from, to)` with every comment range in it replaced by one space,
// then trimmed.
std::string prelude_of(std::string_view text, std::size_t from, std::size_t to,
                       const std::vector<std::pair<std::size_t, std::size_t>>& comments) {
  std::string out;
  std::size_t at = from;
  for (const auto& [c_start, c_end] : comments) {
    out.append(text.substr(at, c_start - at));
    out.push_back(' ');
    at = c_end;
  }
  if (at < to) out.append(text.substr(at, to - at));
  return std::string(utf8::trim_unicode_whitespace(out));
}

}  // namespace

SourceScan scan_source(std::string_view text) {
  SourceScan scan;
  std::vector<OpenBlock> open;
  std::vector<std::pair<std::size_t, std::size_t>> comments;  // of the current piece
  std::size_t piece = 0;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      ++i;
      while (i < n && text[i] != c) i += (text[i] == '\\') ? 2 : 1;
      i = std::min(i + 1, n);
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t close = text.find("*/", i + 2);
      const std::size_t end = close == std::string_view::npos ? n : close + 2;
      comments.emplace_back(i, end);
      i = end;
      continue;
    }
    if (c == ';') {
      const std::string_view raw = text.substr(piece, i - piece);
      const std::string_view trimmed = utf8::trim_unicode_whitespace(raw);
      if (!trimmed.empty() && trimmed.front() == '@') {
        const auto at = static_cast<std::uint64_t>(piece + (trimmed.data() - raw.data()));
        scan.statements.push_back(Statement{std::string(trimmed), at});
      }
    } else if (c == '{') {
      open.push_back(OpenBlock{prelude_of(text, piece, i, comments), i});
    } else if (c == '}') {
      if (!open.empty()) {
        OpenBlock block = std::move(open.back());
        open.pop_back();
        constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
        if (block.start <= kMax && i + 1 <= kMax) {
          scan.blocks.push_back(ScannedBlock{std::move(block.prelude),
                                             static_cast<std::uint32_t>(block.start),
                                             static_cast<std::uint32_t>(i + 1)});
        }
      }
    } else {
      ++i;
      continue;
    }
    ++i;
    piece = i;
    comments.clear();
  }
  return scan;
}

AtRuleParts at_rule_parts(std::string_view prelude) {
  std::size_t i = 0;
  while (i < prelude.size() && prelude[i] == '@') ++i;
  const std::size_t name_start = i;
  while (i < prelude.size()) {
    if (prelude[i] == '(') break;
    const utf8::Decoded d = utf8::decode_at(prelude, i);
    if (utf8::is_unicode_whitespace(d.code_point)) break;
    i += d.length;
  }
  return AtRuleParts{ascii::lower(prelude.substr(name_start, i - name_start)),
                     utf8::trim_unicode_whitespace(prelude.substr(i))};
}

std::vector<std::string_view> split_selector_list(std::string_view text) {
  std::vector<std::string_view> parts;
  auto push = [&](std::size_t from, std::size_t to) {
    const std::string_view part = utf8::trim_unicode_whitespace(text.substr(from, to - from));
    if (!part.empty()) parts.push_back(part);
  };
  std::size_t depth = 0;
  std::size_t from = 0;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      ++i;
      while (i < n && text[i] != c) i += (text[i] == '\\') ? 2 : 1;
      i = std::min(i + 1, n);
      continue;
    }
    if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      if (depth > 0) --depth;
    } else if (c == ',' && depth == 0) {
      push(from, i);
      from = i + 1;
    }
    ++i;
  }
  push(from, n);
  return parts;
}

std::vector<std::string> layer_order(const SourceScan& scan) {
  struct Candidate {
    std::uint64_t offset;
    std::string_view rest;
  };
  std::vector<Candidate> candidates;
  for (const Statement& s : scan.statements) {
    AtRuleParts parts = at_rule_parts(s.text);
    if (parts.name == "layer") candidates.push_back({s.start, parts.rest});
  }
  for (const ScannedBlock& b : scan.blocks) {
    // Only an at-rule block: a style rule for an element named `layer` is no layer.
    if (b.prelude.empty() || b.prelude.front() != '@') continue;
    AtRuleParts parts = at_rule_parts(b.prelude);
    if (parts.name == "layer" && parts.rest.find(',') == std::string_view::npos) {
      candidates.push_back({b.start, parts.rest});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.offset < b.offset; });
  std::vector<std::string> layers;
  for (const Candidate& c : candidates) {
    std::size_t from = 0;
    while (from <= c.rest.size()) {
      std::size_t comma = c.rest.find(',', from);
      if (comma == std::string_view::npos) comma = c.rest.size();
      const std::string_view name =
          utf8::trim_unicode_whitespace(c.rest.substr(from, comma - from));
      if (!name.empty() && name.find('.') == std::string_view::npos &&
          std::find(layers.begin(), layers.end(), name) == layers.end()) {
        layers.emplace_back(name);
      }
      from = comma + 1;
    }
  }
  return layers;
}

}  // namespace nolda::css::scan::source
