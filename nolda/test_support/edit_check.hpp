// Test support: invariant checks over edit lists, shared by the tests of every module that
// plans or combines edits. Header-only; included by test sources only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/utf8.hpp"
#include "nolda/text/edit.hpp"

namespace nolda::test_support::edit_check {

using text::edit::apply_edits;
using text::edit::compose;
using text::edit::invert;

inline std::string describe(const std::vector<Edit>& edits) {
  std::string out = "[";
  for (const auto& e : edits) out += fmt::format(" {}->\"{}\"", e.span, e.replacement);
  return out + " ]";
}

// Applies a valid `edits` to `source` and checks what must hold for any valid list:
// - every byte outside the edit spans is copied unchanged, in order, and the text grows by
//   exactly the replacements' lengths minus the spans' lengths;
// - the same edits in reverse list order give the same text;
// - `invert` gives a list that takes the result back to `source`, and inverting that list
//   against the result gives the original edits back as a text change.
// Returns the applied text.
inline std::string check_valid_list(std::string_view source, const std::vector<Edit>& edits) {
  SCOPED_TRACE(fmt::format("source \"{}\" edits {}", source, describe(edits)));
  auto applied = apply_edits(source, edits);
  EXPECT_TRUE(applied.has_value()) << (applied ? "" : applied.error().to_string());
  if (!applied) return std::string();
  const std::string& result = *applied;

  std::vector<const Edit*> sorted;
  for (const auto& e : edits) sorted.push_back(&e);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Edit* a, const Edit* b) { return a->span < b->span; });
  std::int64_t shift = 0;
  std::size_t read = 0;
  for (const Edit* e : sorted) {
    // The untouched stretch before this edit sits at its old offset plus the shift so far.
    const std::size_t len = e->span.start - read;
    EXPECT_EQ(std::string_view(result).substr(read + shift, len), source.substr(read, len));
    EXPECT_EQ(std::string_view(result).substr(e->span.start + shift, e->replacement.size()),
              e->replacement);
    shift += static_cast<std::int64_t>(e->replacement.size()) - e->span.length();
    read = e->span.end;
  }
  EXPECT_EQ(std::string_view(result).substr(read + shift), source.substr(read));
  EXPECT_EQ(static_cast<std::int64_t>(result.size()),
            static_cast<std::int64_t>(source.size()) + shift);

  std::vector<Edit> reversed(edits.rbegin(), edits.rend());
  auto again = apply_edits(source, reversed);
  EXPECT_TRUE(again.has_value());
  if (again) {
    EXPECT_EQ(*again, result);
  }

  auto inverse = invert(source, edits);
  EXPECT_TRUE(inverse.has_value()) << (inverse ? "" : inverse.error().to_string());
  if (inverse) {
    // One inverse per edit, except that touching edits whose inverses would be insertions at
    // one offset share a single inverse.
    EXPECT_LE(inverse->size(), edits.size());
    EXPECT_TRUE(std::is_sorted(inverse->begin(), inverse->end(),
                               [](const Edit& a, const Edit& b) { return a.span < b.span; }));
    auto back = apply_edits(result, *inverse);
    EXPECT_TRUE(back.has_value()) << (back ? "" : back.error().to_string());
    if (back) {
      EXPECT_EQ(*back, source);
    }
    auto forward = invert(result, *inverse);
    EXPECT_TRUE(forward.has_value());
    if (forward) {
      auto redone = apply_edits(source, *forward);
      EXPECT_TRUE(redone.has_value());
      if (redone) {
        EXPECT_EQ(*redone, result);
      }
    }
  }
  return result;
}

// The first and last whole characters of a non-empty text.
inline std::string_view first_char(std::string_view text) {
  std::size_t n = 1;
  while (!utf8::is_char_boundary(text, n)) ++n;
  return text.substr(0, n);
}
inline std::string_view last_char(std::string_view text) {
  return text.substr(utf8::floor_char_boundary(text, text.size() - 1));
}

// Composes `first` and `second` and checks the answer: it gives the two-pass text, its edits
// are in ascending span order, pairwise apart (no two touch: touching regions are merged),
// and each is minimal (it changes something, and its replacement neither begins nor ends
// with the characters it replaces).
inline void check_compose(std::string_view source, const std::vector<Edit>& first,
                          const std::vector<Edit>& second) {
  SCOPED_TRACE(
      fmt::format("source \"{}\" first {} second {}", source, describe(first), describe(second)));
  auto middle = apply_edits(source, first);
  ASSERT_TRUE(middle.has_value());
  auto final_text = apply_edits(*middle, second);
  ASSERT_TRUE(final_text.has_value());
  auto composed = compose(source, first, second);
  ASSERT_TRUE(composed.has_value()) << composed.error().to_string();
  auto one_pass = apply_edits(source, *composed);
  ASSERT_TRUE(one_pass.has_value());
  EXPECT_EQ(*one_pass, *final_text);
  for (std::size_t i = 0; i < composed->size(); ++i) {
    const Edit& e = (*composed)[i];
    std::string_view old_piece = source.substr(e.span.start, e.span.length());
    EXPECT_NE(old_piece, e.replacement) << "edit " << i << " changes nothing";
    if (!old_piece.empty() && !e.replacement.empty()) {
      EXPECT_NE(first_char(old_piece), first_char(e.replacement)) << "edit " << i << " not minimal";
      EXPECT_NE(last_char(old_piece), last_char(e.replacement)) << "edit " << i << " not minimal";
    }
    if (i > 0) {
      EXPECT_LT((*composed)[i - 1].span.end, e.span.start) << "edits " << i << " touch";
    }
  }
  if (*final_text == source) {
    EXPECT_TRUE(composed->empty());
  }
}

// Random texts and edit lists over a small alphabet with repeated letters and characters of
// two, three and four bytes, so that prefix and suffix trimming and boundaries are exercised.
class RandomEdits {
 public:
  explicit RandomEdits(std::uint32_t seed) : rng_(seed) {}

  std::string text(std::size_t max_chars) {
    static constexpr std::string_view kPieces[] = {
        "a", "a", "b", "c", " ", "\n", "\xC3\xA9", "\xC3\xA8", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    std::string out;
    std::size_t n = pick(0, max_chars);
    for (std::size_t i = 0; i < n; ++i) out += kPieces[pick(0, std::size(kPieces) - 1)];
    return out;
  }

  // A valid edit list against `source`, in shuffled order: non-overlapping spans on
  // character boundaries, at most one insertion per offset and none strictly inside a
  // replaced span.
  std::vector<Edit> edits(std::string_view source, std::size_t max_edits) {
    std::vector<std::uint32_t> bounds;
    for (std::size_t i = 0; i <= source.size(); ++i) {
      if (utf8::is_char_boundary(source, i)) bounds.push_back(static_cast<std::uint32_t>(i));
    }
    std::vector<Edit> out;
    std::size_t want = pick(0, max_edits);
    std::size_t at = 0;  // index into bounds where the next edit may start
    bool last_was_insertion_at = false;
    std::uint32_t last_insertion = 0;
    while (out.size() < want && at < bounds.size()) {
      at = pick(at, std::min(bounds.size() - 1, at + 3));
      std::size_t end = pick(at, std::min(bounds.size() - 1, at + 3));
      Span span{bounds[at], bounds[end]};
      if (span.empty() && last_was_insertion_at && last_insertion == span.start) {
        ++at;
        continue;
      }
      out.push_back(Edit{span, text(3)});
      if (span.empty()) {
        // The next edit may start here too, as long as it is not another insertion.
        last_was_insertion_at = true;
        last_insertion = span.start;
      } else {
        // The next edit may touch this one's end, or leave a gap.
        last_was_insertion_at = false;
        at = end + pick(0, 1);
      }
    }
    std::shuffle(out.begin(), out.end(), rng_);
    return out;
  }

  std::size_t pick(std::size_t lo, std::size_t hi) {
    return std::uniform_int_distribution<std::size_t>(lo, hi)(rng_);
  }

 private:
  std::mt19937 rng_;
};

}  // namespace nolda::test_support::edit_check
