// Opening and listing a project: the cold open of 2,000 real pages on one worker and on
// eight, a rescan of 5,000 unchanged files, and an open beside a large `.git` folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/corpus.hpp"
#include "nolda/fs/safe_file.hpp"
#include "nolda/hash/hash.hpp"
#include "nolda/project/confirm.hpp"
#include "nolda/project/entries.hpp"
#include "nolda/project/project.hpp"
#include "nolda/session/prepare.hpp"

namespace {

namespace fs = std::filesystem;

void put(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  ::close(fd);
}

// A project folder that lives as long as the process.
struct Fixture {
  fs::path root;
  std::uint64_t bytes = 0;

  explicit Fixture(std::string_view name, const fs::path& base = fs::temp_directory_path()) {
    root = base / ("nolda-bench-" + std::string(name) + "-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~Fixture() {
    std::error_code error;
    fs::remove_all(root, error);
  }
};

// 2,000 pages made from the corpus pages of at most 150 KB (about 170 MB in all), 50 to a
// folder: every session holds its page, so the largest corpus pages would need gigabytes.
const Fixture& pages_project() {
  static const Fixture* fixture = [] {
    auto* made = new Fixture("pages");
    std::vector<std::string> pages = nolda_bench::read_corpus_folder("html-real", ".html");
    std::erase_if(pages, [](const std::string& page) { return page.size() > 150'000; });
    for (int i = 0; i < 2000 && !pages.empty(); ++i) {
      const std::string& page = pages[static_cast<std::size_t>(i) % pages.size()];
      put(made->root / "pages" / ("f" + std::to_string(i / 50)) /
              ("p" + std::to_string(i) + ".html"),
          page);
      made->bytes += page.size();
    }
    return made;
  }();
  return *fixture;
}

// 5,000 small pages.
const Fixture& small_project() {
  static const Fixture* fixture = [] {
    auto* made = new Fixture("small");
    for (int i = 0; i < 5000; ++i) {
      put(made->root / "pages" / ("f" + std::to_string(i / 100)) /
              ("p" + std::to_string(i) + ".html"),
          "<p data-node-id=\"a" + std::to_string(i) + "\">page</p>");
    }
    return made;
  }();
  return *fixture;
}

// A few pages beside a `.git` folder of 50,000 files.
const Fixture& git_project() {
  static const Fixture* fixture = [] {
    auto* made = new Fixture("git");
    for (int i = 0; i < 20; ++i) {
      put(made->root / "pages" / ("p" + std::to_string(i) + ".html"), "<p>page</p>");
    }
    for (int i = 0; i < 50000; ++i) {
      put(made->root / ".git/objects" / std::to_string(i % 256) / ("o" + std::to_string(i)), "x");
    }
    return made;
  }();
  return *fixture;
}

std::vector<nolda::project::entries::Candidate> candidates_of(const fs::path& root) {
  std::vector<nolda::project::entries::Candidate> candidates;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = fs::relative(entry.path(), root).string();
    candidates.push_back({path, entry.path(), nolda::project::entries::Admit::Page});
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const auto& a, const auto& b) { return a.path < b.path; });
  return candidates;
}

// The cold open of 2,000 pages on `workers` workers (0: as many as the open takes).
void BM_OpenSessions(benchmark::State& state) {
  const Fixture& fixture = pages_project();
  const auto candidates = candidates_of(fixture.root);
  for (auto _ : state) {
    auto opened = nolda::project::entries::open_sessions(fixture.root, candidates,
                                                         static_cast<std::size_t>(state.range(0)));
    if (!opened) state.SkipWithError(opened.error().to_string().c_str());
    benchmark::DoNotOptimize(opened);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.bytes));
}
BENCHMARK(BM_OpenSessions)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectOpen(benchmark::State& state) {
  const Fixture& fixture = pages_project();
  for (auto _ : state) {
    auto project = nolda::project::Project::open(fixture.root);
    if (!project) state.SkipWithError(project.error().to_string().c_str());
    benchmark::DoNotOptimize(project);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.bytes));
}
BENCHMARK(BM_ProjectOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// A rescan of 5,000 files whose stamps did not change: stamps only, no file read.
void BM_RefreshUnchanged(benchmark::State& state) {
  auto project = nolda::project::Project::open(small_project().root);
  if (!project) {
    state.SkipWithError(project.error().to_string().c_str());
    return;
  }
  // Pages opened cold carry no stamps yet: the first listing after the open reads them once.
  (void)project->refresh_entries();
  for (auto _ : state) {
    auto changed = project->refresh_entries();
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

// The open walks a 50,000-file `.git` once; none of its files is a candidate.
void BM_ProjectOpenBesideGit(benchmark::State& state) {
  const Fixture& fixture = git_project();
  for (auto _ : state) {
    auto project = nolda::project::Project::open(fixture.root);
    if (!project) state.SkipWithError(project.error().to_string().c_str());
    benchmark::DoNotOptimize(project);
  }
}
BENCHMARK(BM_ProjectOpenBesideGit)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 2 MiB page of sections, each element with its id, as the canvas edits it.
std::string large_page() {
  std::string page = "<!doctype html><html><head><title>t</title></head><body>\n";
  for (int i = 0; page.size() < (2u << 20) - 200; ++i) {
    // One section in four carries an id: the page stays inside the editable envelope.
    page += i % 4 == 0 ? "<section data-node-id=\"s" + std::to_string(i) + "\">" : "<section>";
    page +=
        "<h2>Part</h2><p>Some words of the page, long enough to be a paragraph of text that a "
        "person wrote.</p></section>\n";
  }
  return page + "</body></html>\n";
}

// 2,000 small pages and one 2 MiB page, on the memory file system when there is one, so
// that the write's own cost shows rather than the disk's.
const Fixture& write_project() {
  static const Fixture* fixture = [] {
    const fs::path shm = "/dev/shm";
    auto* made = new Fixture("write", fs::is_directory(shm) ? shm : fs::temp_directory_path());
    for (int i = 0; i < 2000; ++i) {
      put(made->root / "pages" / ("f" + std::to_string(i / 100)) /
              ("p" + std::to_string(i) + ".html"),
          "<p data-node-id=\"a" + std::to_string(i) + "\">page</p>");
    }
    const std::string page = large_page();
    put(made->root / "pages/large.html", page);
    made->bytes = page.size();
    return made;
  }();
  return *fixture;
}

// The checked write of one edit of the 2 MiB page: the expected-source check (two BLAKE3
// passes over the page), the preparation (one parse) and the atomic replacement with its
// sync, which is most of the time on a disk.
void BM_CheckedWrite(benchmark::State& state) {
  const Fixture& fixture = write_project();
  auto project = nolda::project::Project::open(fixture.root);
  if (!project) {
    state.SkipWithError(project.error().to_string().c_str());
    return;
  }
  auto& session = project->pages.at("pages/large.html").session;
  bool flip = false;
  for (auto _ : state) {
    const std::string expected = nolda::hash::blake3_hex(session.page->source);
    if (auto checked = nolda::project::confirm::ensure_expected_source(
            project->root, "pages/large.html", session, expected, "the structural write");
        !checked) {
      state.SkipWithError(checked.error().c_str());
      break;
    }
    // Replace the first paragraph's first word, back and forth.
    const std::string& source = session.source;
    const std::size_t at = source.find("Some");
    const std::string word = flip ? "Some" : "Many";
    flip = !flip;
    std::string next = source;
    next.replace(at, 4, word);
    auto write = nolda::session::prepare::prepare_applied(
        session, next,
        {nolda::text::edit::Edit::make(
            nolda::Span{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + 4)}, word)},
        {});
    if (!write) {
      state.SkipWithError(write.error().to_string().c_str());
      break;
    }
    auto landed = nolda::project::confirm::write_and_install(
        nullptr, project->root, "pages/large.html", session, std::move(*write));
    if (!landed) {
      state.SkipWithError(landed.error().c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.bytes));
}
BENCHMARK(BM_CheckedWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reconciling one outside change of the 2 MiB page in a 2,000-page project: read, hash,
// parse and observe the page, and refresh the entries, which stats the other files only.
void BM_ReconcileLargePage(benchmark::State& state) {
  const Fixture& fixture = write_project();
  auto project = nolda::project::Project::open(fixture.root);
  if (!project) {
    state.SkipWithError(project.error().to_string().c_str());
    return;
  }
  const std::string page = large_page();
  std::string other = page;
  other.replace(other.find("Some"), 4, "Many");
  bool flip = false;
  for (auto _ : state) {
    state.PauseTiming();
    put(fixture.root / "pages/large.html", flip ? page : other);
    flip = !flip;
    state.ResumeTiming();
    auto event = project->reconcile("pages/large.html");
    if (!event) state.SkipWithError(event.error().to_string().c_str());
    benchmark::DoNotOptimize(event);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.bytes));
}
BENCHMARK(BM_ReconcileLargePage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
