// Selector matching speed of css-select over htmlparser2's tree, on the same real-world
// pages (html-real) and the same selectors as select_bench, for comparison with our matcher.
//
// The work counted is one test of one selector against one element. A pass takes every
// element of every page, in document order, and tests every selector of a set against it
// with css-select's compiled query (the function `compile` gives, which `is(elem, query)`
// calls), as select_bench's `BM_Match*` call `matches` for every element and selector. The
// pages are parsed, their elements listed and the selectors compiled outside the timing.
// (`selectAll(query, dom)` would count the same tests, but its tree walk, domutils'
// `findAll`, costs several times the matching itself on these pages.)
//
// A compiled query keeps caches (the ancestors that failed a descendant combinator, the
// answers of `:has()`), valid for as long as the tree is unchanged. Two configurations:
//   fresh  the queries are compiled afresh before every pass, outside the timing: caches
//          span one pass over one page, as ours span one `matches` call;
//   kept   the queries are compiled once and reused by every pass: later passes find the
//          answers of earlier ones in the caches.
// The ratios are taken against the faster of the two.
//
// Pages are parsed with the options of tests/outside/check_selectors.mjs (entities not
// decoded, names lower-cased). htmlparser2 builds its tree in its own way, so its element
// count differs a little from ours; rates are tests per second, not pages per second.
//
// Usage: node measure.mjs [--corpus DIR] [--seconds S] [--rounds N] [--json] [--out FILE]
//                         [--ours SELECT_BENCH_JSON]
//   --corpus  folder of .html files (default: ../shared/corpus/html-real from the repository
//             root, or $NOLDA_CORPUS_DIR/html-real)
//   --seconds CPU time of one round per set and configuration (default 2)
//   --rounds  rounds per set and configuration; the median is reported (default 5)
//   --json    print one JSON object instead of the table
//   --out     also write that JSON object to FILE (the side-by-side script collects the
//             ratios of several runs this way)
//   --ours    Google Benchmark JSON output of select_bench; adds our figures and the ratios
//             ours / css-select (medians when select_bench ran with repetitions), and checks
//             that select_bench used the same selectors

import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { compile } from 'css-select';
import { parseDocument } from 'htmlparser2';

const here = dirname(fileURLToPath(import.meta.url));

function installed_version(name) {
  return JSON.parse(readFileSync(join(here, 'node_modules', name, 'package.json'), 'utf8')).version;
}

// The selector sets of select_bench.cpp (kSimple, kHas), in the same order; `--ours`
// checks them against the lists select_bench reports in its context.
const SETS = {
  simple: [
    'div',
    '.section',
    '#content',
    '[href]',
    'a[href^="http"]',
    'div p',
    'div > p',
    'ul li a',
    'h2 + p',
    'h2 ~ p',
    'li:first-child',
    'li:nth-child(2n+1)',
    'body div div div p',
    ':is(h1, h2, h3) a',
    'p:not(.x)',
    'table tr:nth-last-child(-n+2) td',
  ],
  has: ['div:has(> p)', 'li:has(a)', 'section:has(h2 + p)'],
};

// Our benchmark for each set, and the one of the board view (no peer has a board view; its
// ratio says what the canvas's own road costs against the same peer figure).
const OURS = {
  BM_MatchSimple: 'simple',
  BM_MatchSimpleBoards: 'simple',
  BM_MatchHas: 'has',
};

const OPTIONS = { xmlMode: false };

function parse_args(argv) {
  const repo = resolve(here, '..', '..');
  const corpus_root = process.env.NOLDA_CORPUS_DIR ?? join(repo, '..', 'shared', 'corpus');
  const opts = {
    corpus: join(corpus_root, 'html-real'),
    seconds: 2,
    rounds: 5,
    json: false,
    out: null,
    ours: null,
  };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) fail(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--corpus') opts.corpus = value();
    else if (a === '--seconds') opts.seconds = Number(value());
    else if (a === '--rounds') opts.rounds = Math.trunc(Number(value()));
    else if (a === '--json') opts.json = true;
    else if (a === '--out') opts.out = value();
    else if (a === '--ours') opts.ours = value();
    else fail(`unknown argument ${a}`);
  }
  if (!(opts.seconds > 0)) fail('--seconds must be a positive number');
  if (!(opts.rounds >= 1)) fail('--rounds must be at least 1');
  return opts;
}

function fail(message) {
  console.error(`measure.mjs: ${message}`);
  process.exit(2);
}

const is_element = (n) => n.type === 'tag' || n.type === 'script' || n.type === 'style';

// Every element under `node`, in document order.
function elements_of(node, out = []) {
  for (const child of node.children ?? []) {
    if (is_element(child)) out.push(child);
    elements_of(child, out);
  }
  return out;
}

// The same files, in the same order, as select_bench: every regular *.html file of the
// folder, sorted by name, each parsed once.
function load_corpus(dir) {
  let names;
  try {
    names = readdirSync(dir, { withFileTypes: true })
      .filter((e) => e.isFile() && e.name.endsWith('.html'))
      .map((e) => e.name)
      .sort();
  } catch (e) {
    fail(`cannot read ${dir}: ${e.message}`);
  }
  if (names.length === 0) fail(`no pages under ${dir}`);
  const pages = names.map((name) => {
    const text = readFileSync(join(dir, name)).toString('utf8');
    const dom = parseDocument(text, {
      decodeEntities: false,
      lowerCaseTags: true,
      lowerCaseAttributeNames: true,
    });
    return { name, elements: elements_of(dom) };
  });
  return { dir, pages, elements: pages.reduce((n, p) => n + p.elements.length, 0) };
}

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  const mid = v.length >> 1;
  return v.length % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

// One pass: every selector of the set against every element of every page. The queries
// come compiled, one list per page; the count of matches keeps the results alive.
function pass(corpus, queries) {
  let n = 0;
  for (let p = 0; p < corpus.pages.length; ++p) {
    const elements = corpus.pages[p].elements;
    const q = queries[p];
    for (let e = 0; e < elements.length; ++e) {
      const element = elements[e];
      for (let s = 0; s < q.length; ++s) if (q[s](element)) ++n;
    }
  }
  return n;
}

function compile_all(corpus, selectors) {
  return corpus.pages.map(() => selectors.map((s) => compile(s, OPTIONS)));
}

// The process's CPU time in microseconds (every thread of it: the compiler's and the
// collector's count too), the clock Google Benchmark's rates use, so that a core shared with
// other work slows neither side's figures.
function cpu_microseconds() {
  const { user, system } = process.cpuUsage();
  return user + system;
}

// Tests per second of one configuration: passes are timed one at a time until the round's
// CPU time is spent; the median of the rounds.
function measure(corpus, selectors, kept, seconds, rounds) {
  const tests_per_pass = corpus.elements * selectors.length;
  const once = kept ? compile_all(corpus, selectors) : null;
  const queries = () => once ?? compile_all(corpus, selectors);
  const budget = seconds * 1e6;
  let sink = 0;
  const warm_start = cpu_microseconds();
  do sink += pass(corpus, queries());
  while (cpu_microseconds() - warm_start < Math.min(budget, 1e6));

  const rates = [];
  for (let r = 0; r < rounds; ++r) {
    let timed = 0;
    let passes = 0;
    do {
      const q = queries();
      const start = cpu_microseconds();
      sink += pass(corpus, q);
      timed += cpu_microseconds() - start;
      ++passes;
    } while (timed < budget);
    rates.push((passes * tests_per_pass) / (timed / 1e6));
  }
  if (sink === 0) console.error('measure.mjs: css-select matched nothing');
  return median(rates);
}

// Our figures from select_bench's JSON: items per second (one item is one test of one
// selector against one element), the median aggregate when it ran with repetitions.
function read_ours(path) {
  let doc;
  try {
    doc = JSON.parse(readFileSync(path, 'utf8'));
  } catch (e) {
    fail(`cannot read select_bench output ${path}: ${e.message}`);
  }
  for (const [set, selectors] of Object.entries(SETS)) {
    const theirs = doc.context?.[`selectors_${set}`];
    if (theirs === undefined) fail(`${path} does not list its ${set} selectors`);
    if (theirs !== selectors.join('\n')) fail(`select_bench's ${set} selectors differ from measure.mjs's`);
  }
  const out = {};
  for (const name of Object.keys(OURS)) {
    const runs = doc.benchmarks.filter((b) => (b.run_name ?? b.name) === name);
    const agg = runs.find((b) => b.run_type === 'aggregate' && b.aggregate_name === 'median');
    const plain = runs.filter((b) => b.run_type !== 'aggregate').map((b) => b.items_per_second);
    const rate = agg ? agg.items_per_second : plain.length ? median(plain) : undefined;
    if (rate === undefined) fail(`${path} has no ${name}`);
    out[name] = { tests_per_second: rate, elements: (agg ?? runs[0]).elements };
  }
  return out;
}

const opts = parse_args(process.argv.slice(2));
const ours = opts.ours ? read_ours(opts.ours) : null;
const corpus = load_corpus(opts.corpus);
// Per set: the rate of each configuration and the faster of them.
const results = {};
for (const [set, selectors] of Object.entries(SETS)) {
  const fresh = measure(corpus, selectors, false, opts.seconds, opts.rounds);
  const kept = measure(corpus, selectors, true, opts.seconds, opts.rounds);
  results[set] = { fresh, kept, best: Math.max(fresh, kept) };
}

const version = installed_version('css-select');
const parser_version = installed_version('htmlparser2');
const M = 1e6;
const report = {
  corpus: corpus.dir,
  pages: corpus.pages.length,
  elements: corpus.elements,
  node: process.version,
  css_select: version,
  htmlparser2: parser_version,
  seconds: opts.seconds,
  rounds: opts.rounds,
  css_select_tests_per_second: results,
};
if (ours) {
  report.ours_tests_per_second = Object.fromEntries(
    Object.entries(ours).map(([name, o]) => [name, o.tests_per_second]),
  );
  report.ratios = Object.fromEntries(
    Object.entries(ours).map(([name, o]) => [
      `${name} / css-select ${OURS[name]}`,
      o.tests_per_second / results[OURS[name]].best,
    ]),
  );
}
if (opts.out) writeFileSync(opts.out, JSON.stringify(report, null, 2) + '\n');
if (opts.json) {
  console.log(JSON.stringify(report, null, 2));
} else {
  const our_elements = ours ? Object.values(ours)[0].elements : undefined;
  console.log(`${corpus.pages.length} pages from ${corpus.dir}: ${corpus.elements} elements in ` +
    `htmlparser2 ${parser_version}'s trees${our_elements ? `, ${our_elements} in ours` : ''}`);
  console.log(`node ${process.version}, css-select ${version}; median of ${opts.rounds} rounds of ` +
    `${opts.seconds} s per set and configuration; millions of tests (one selector, one ` +
    'element) per CPU second');
  console.log('');
  const rows = [];
  if (ours) for (const [name, o] of Object.entries(ours)) rows.push([`ours ${name}`, o.tests_per_second]);
  for (const [set, r] of Object.entries(results)) {
    rows.push([`css-select ${set} (${SETS[set].length} selectors), fresh`, r.fresh]);
    rows.push([`css-select ${set} (${SETS[set].length} selectors), kept`, r.kept]);
  }
  const w = Math.max(...rows.map((r) => r[0].length));
  for (const [label, rate] of rows) console.log(`  ${label.padEnd(w)}  ${(rate / M).toFixed(1).padStart(7)} M/s`);
  if (ours) {
    console.log('');
    console.log('ratios (ours / the faster css-select configuration):');
    for (const [name, o] of Object.entries(ours)) {
      const label = `${name} / ${OURS[name]}`;
      console.log(`  ${label.padEnd(34)}  ${(o.tests_per_second / results[OURS[name]].best).toFixed(2)}x`);
    }
  }
}
