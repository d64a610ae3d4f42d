// Character references in page text and attribute values.
//
// Only a small fixed set is understood: the eight names amp, lt, gt, quot, apos, nbsp,
// ndash and mdash (case-sensitive), and numeric references in decimal or hexadecimal
// whose body ("#..." between "&" and ";") is at most 9 bytes long. Anything else is kept
// as written. Numeric references are not remapped: &#x80; gives U+0080.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nolda::text::charref {

// Pairs (decoded offset, raw offset): one at the start of every decoded unit (a copied
// character or a whole reference) and a final pair (decoded length, raw length). Both
// columns ascend strictly except where the text is empty, so either can be searched.
using OffsetList = std::vector<std::pair<std::size_t, std::size_t>>;

struct DecodedWithOffsets {
  std::string text;
  OffsetList offsets;

  bool operator==(const DecodedWithOffsets&) const = default;
};

// Decodes `raw` and records where every decoded unit came from.
DecodedWithOffsets decode_with_offsets(std::string_view raw);

// A decoded text that borrows its input when nothing needed decoding. A borrowed value
// lives only as long as the text given to `decode_entities`.
class Decoded {
 public:
  static Decoded borrowed(std::string_view text) { return Decoded(text, std::string(), false); }
  static Decoded owned(std::string text) { return Decoded({}, std::move(text), true); }

  std::string_view view() const { return owned_ ? std::string_view(text_) : borrowed_; }
  operator std::string_view() const { return view(); }
  bool is_borrowed() const { return !owned_; }
  std::size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }
  // The text as an owned string (a copy when borrowed).
  std::string str() const& { return std::string(view()); }
  std::string str() && { return owned_ ? std::move(text_) : std::string(borrowed_); }

  friend bool operator==(const Decoded& a, std::string_view b) { return a.view() == b; }

 private:
  Decoded(std::string_view borrowed, std::string text, bool owned)
      : borrowed_(borrowed), text_(std::move(text)), owned_(owned) {}

  std::string_view borrowed_;
  std::string text_;
  bool owned_ = false;
};

// Decodes `raw`; without an ampersand in it the input itself is returned, uncopied.
Decoded decode_entities(std::string_view raw);

}  // namespace nolda::text::charref
