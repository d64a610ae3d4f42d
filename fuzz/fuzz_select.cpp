// Reads arbitrary bytes as a selector (the first line) and a page (the rest), and drives
// the selector engine through everything a stylesheet can make it do: parsing at the top
// level and nested under a parent, the flags and keys the cascade reads, matching against
// every element with and without the board view, and the reduced structural form. Nothing
// is checked beyond the absence of crashes, sanitizer reports and runaway time; a selector
// the engine refuses is a normal outcome.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/select/element.hpp"
#include "nolda/tree/page.hpp"

namespace {

namespace element = nolda::select::element;

void exercise(const element::Selector& selector, const nolda::tree::page::Page& page) {
  (void)element::specificity(selector);
  (void)element::pseudo_element(selector);
  (void)element::has_state(selector);
  (void)element::has_nesting(selector);
  (void)element::rightmost_keys(selector);
  const auto& nodes = page.document.nodes;
  // Enough elements to reach every matching path; the bounded run stays short.
  const std::size_t limit = nodes.size() < 400 ? nodes.size() : 400;
  for (std::size_t i = 0; i < limit; ++i) {
    if (!nodes[i].is_element()) continue;
    for (const bool boards : {false, true}) {
      const element::ElementRef e{&page.document, static_cast<nolda::tree::NodeIndex>(i),
                                  page.source, boards, false};
      (void)element::matches(selector, e);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view text = input.substr(0, line_end);
  const std::string_view markup =
      line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  const auto page = nolda::tree::page::Page::parse(markup);
  if (!page.value) return 0;

  const auto top = element::parse_selector(text);
  if (top) exercise(**top, *page.value);

  const auto parent = element::parse_selector("div.card > p");
  if (parent) {
    const std::vector<element::SharedSelector> parents{*parent};
    const auto nested = element::parse_selector(text, parents);
    if (nested) exercise(**nested, *page.value);
  }

  const std::string reduced = element::strip_pseudos(text);
  const auto structural = element::parse_selector(reduced);
  if (structural) exercise(**structural, *page.value);
  return 0;
}
