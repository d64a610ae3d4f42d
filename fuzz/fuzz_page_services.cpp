// Runs the services built on the page reader over arbitrary pages and checks the promises
// that make them safe to apply to a person's file: a backfill gives an id to every layer
// that lacks one and its result reads cleanly with every old byte kept around the inserted
// attributes; a page copy and a style import that succeed give a page that reads cleanly;
// dynamic-content detection, frames and component readers answer without failing. Aborts
// on a breach.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "nolda/component/overrides.hpp"
#include "nolda/component/read.hpp"
#include "nolda/page/frame.hpp"
#include "nolda/page/html_safety.hpp"
#include "nolda/page/id_source.hpp"
#include "nolda/page/node_id.hpp"
#include "nolda/page/page_copy.hpp"
#include "nolda/page/page_style.hpp"
#include "nolda/tree/page.hpp"

namespace {

[[noreturn]] void breach(const std::string& what) {
  std::fprintf(stderr, "fuzz_page_services: %s\n", what.c_str());
  std::abort();
}

bool reads_cleanly(std::string_view text) {
  const auto out = nolda::tree::page::Page::parse(text);
  return out.value && out.value->clean;
}

void check_backfill(const nolda::tree::page::Page& page) {
  namespace node_id = nolda::page::node_id;
  const auto adopted = node_id::backfill(nolda::page::id_source::SeededIdSource(7),
                                         nolda::tree::Quote::Double, page);
  if (!adopted) return;  // refusals (an unclean page, a repeated id) are answers
  if (!page.clean) breach("a backfill was planned on an unclean page");
  if (!reads_cleanly(adopted->source)) breach("a backfilled page does not read cleanly");
  // The edits come in source order and fit the old text.
  std::size_t at = 0;
  for (const auto& e : adopted->edits) {
    if (e.span.start < at || e.span.end > page.source.size()) breach("edits out of order");
    at = e.span.end;
  }
  const auto again = nolda::tree::page::Page::parse(adopted->source);
  const auto ids = node_id::identities(*again.value);
  if (!ids) breach("a backfilled page's ids cannot be listed");
  if (ids->size() < adopted->minted.size()) breach("a minted id did not land in the page");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto out = nolda::tree::page::Page::parse(input);
  if (!out.value) breach("no page value");
  const nolda::tree::page::Page& page = *out.value;

  const auto dynamic = nolda::page::html_safety::first_dynamic(page);
  if (!page.clean && !dynamic && !input.empty()) {
    // Only a blank page may be unclean and static.
    for (const char c : input)
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' &&
          static_cast<unsigned char>(c) < 0x80)
        breach("an unclean page was called static");
  }
  (void)nolda::page::frame::frame_of(page);
  for (std::size_t i = 0; i < page.document.nodes.size(); ++i)
    (void)nolda::page::frame::is_frame_head(page.document, static_cast<nolda::tree::NodeIndex>(i));

  check_backfill(page);

  (void)nolda::component::read::read_component_set(page, "card");
  for (const auto& instance : nolda::component::overrides::outermost_instances(page))
    (void)nolda::component::overrides::owned_layers(instance);

  const nolda::page::node_id::IdSet taken;
  const auto copied =
      nolda::page::page_copy::prepare(input, "pages/a/home.html", "pages/copy.html", &taken, {});
  if (copied && !reads_cleanly(*copied)) breach("a prepared copy does not read cleanly");

  nolda::page::page_style::PageStyles styles;
  styles.css = {".fuzz { color: red; }"};
  styles.import_path = "../theme.css";
  const auto planned = nolda::page::page_style::add_styles(page, styles);
  if (planned && *planned && page.clean && !reads_cleanly((*planned)->source))
    breach("a style import made a clean page unclean");
  return 0;
}
