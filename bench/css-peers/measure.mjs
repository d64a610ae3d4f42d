// Stylesheet reading speed of two independent CSS parsers over the same real-world
// stylesheets that css_bench reads (css-real), for comparison with our tokenizer and tree.
//
//   postcss       postcss.parse(text): the postcss AST (rules, at-rules, declarations,
//                 comments, with source positions); the text is decoded from UTF-8 once,
//                 outside the timed loop.
//   lightningcss  transform({ filename, code, minify: false }): its JS API has no entry
//                 point that only parses, so this is the least it does: parse into typed
//                 values, no targets (nothing lowered or prefixed), no source map, and the
//                 sheet printed back out unminified. Its figure therefore includes printing.
//
// Each peer reads every stylesheet once per pass, passes repeat for a fixed time per
// round, and the median of the rounds is reported in MiB/s (2^20 bytes of input per
// second, the unit Google Benchmark's bytes_per_second prints as "M/s").
//
// Usage: node measure.mjs [--corpus DIR] [--seconds S] [--rounds N] [--json]
//                         [--ours CSS_BENCH_JSON]
//   --corpus  folder of .css files (default: ../shared/corpus/css-real from the repository
//             root, or $NOLDA_CORPUS_DIR/css-real)
//   --seconds length of one round per peer (default 2)
//   --rounds  rounds per peer; the median is reported (default 5)
//   --json    print one JSON object instead of the table
//   --ours    Google Benchmark JSON output of css_bench; adds our figures and the ratios
//             ours / peer (medians when css_bench ran with repetitions)

import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import postcss from 'postcss';
import { transform } from 'lightningcss';

const here = dirname(fileURLToPath(import.meta.url));

// The installed version, read from the package's own manifest (lightningcss does not
// export its package.json, so it cannot be imported).
function installed_version(name) {
  return JSON.parse(readFileSync(join(here, 'node_modules', name, 'package.json'), 'utf8')).version;
}
const MiB = 1024 * 1024;

function parse_args(argv) {
  const repo = resolve(here, '..', '..');
  const corpus_root = process.env.NOLDA_CORPUS_DIR ?? join(repo, '..', 'shared', 'corpus');
  const opts = { corpus: join(corpus_root, 'css-real'), seconds: 2, rounds: 5, json: false, ours: null };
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

// The same files, in the same order, as css_bench: every regular *.css file of the
// folder, sorted by name.
function load_corpus(dir) {
  let names;
  try {
    names = readdirSync(dir, { withFileTypes: true })
      .filter((e) => e.isFile() && e.name.endsWith('.css'))
      .map((e) => e.name)
      .sort();
  } catch (e) {
    fail(`cannot read ${dir}: ${e.message}`);
  }
  if (names.length === 0) fail(`no stylesheets under ${dir}`);
  const sheets = names.map((name) => {
    const bytes = readFileSync(join(dir, name));
    return { name, bytes, text: bytes.toString('utf8') };
  });
  const total = sheets.reduce((n, s) => n + s.bytes.length, 0);
  return { dir, sheets, total };
}

// One pass reads every sheet; the returned count keeps the results alive so that no
// work can be skipped.
const peers = {
  postcss: {
    version: installed_version('postcss'),
    how: 'postcss.parse(text)',
    pass(corpus) {
      let n = 0;
      for (const s of corpus.sheets) n += postcss.parse(s.text, { from: s.name }).nodes.length;
      return n;
    },
  },
  lightningcss: {
    version: installed_version('lightningcss'),
    how: 'transform({ filename, code, minify: false })',
    pass(corpus) {
      let n = 0;
      for (const s of corpus.sheets) n += transform({ filename: s.name, code: s.bytes, minify: false }).code.length;
      return n;
    },
  },
};

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  const mid = v.length >> 1;
  return v.length % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

function measure(peer, corpus, seconds, rounds) {
  // Warm-up: lets the JIT settle and the heap grow before anything is timed.
  const warm_until = process.hrtime.bigint() + BigInt(Math.round(Math.min(seconds, 1) * 1e9));
  let sink = 0;
  do sink += peer.pass(corpus);
  while (process.hrtime.bigint() < warm_until);

  const rates = [];
  const budget = BigInt(Math.round(seconds * 1e9));
  for (let r = 0; r < rounds; ++r) {
    const start = process.hrtime.bigint();
    let passes = 0;
    let now;
    do {
      sink += peer.pass(corpus);
      ++passes;
      now = process.hrtime.bigint();
    } while (now - start < budget);
    const elapsed = Number(now - start) / 1e9;
    rates.push((passes * corpus.total) / elapsed);
  }
  if (sink === 0) console.error('measure.mjs: the peer produced nothing');
  return { bytes_per_second: median(rates), rounds: rates };
}

// Our figures from css_bench's JSON: the median aggregate when it ran with repetitions,
// otherwise the median of the plain runs.
function read_ours(path) {
  let doc;
  try {
    doc = JSON.parse(readFileSync(path, 'utf8'));
  } catch (e) {
    fail(`cannot read css_bench output ${path}: ${e.message}`);
  }
  const out = {};
  for (const name of ['BM_CssTokenize', 'BM_CssTree']) {
    const runs = doc.benchmarks.filter((b) => (b.run_name ?? b.name) === name);
    const agg = runs.find((b) => b.run_type === 'aggregate' && b.aggregate_name === 'median');
    const plain = runs.filter((b) => b.run_type !== 'aggregate').map((b) => b.bytes_per_second);
    const rate = agg ? agg.bytes_per_second : plain.length ? median(plain) : undefined;
    if (rate === undefined) fail(`${path} has no ${name}`);
    out[name] = rate;
  }
  return out;
}

const opts = parse_args(process.argv.slice(2));
const corpus = load_corpus(opts.corpus);
const results = {};
for (const [name, peer] of Object.entries(peers)) results[name] = measure(peer, corpus, opts.seconds, opts.rounds);
const ours = opts.ours ? read_ours(opts.ours) : null;

const fmt = (bps) => (bps / MiB).toFixed(1);
if (opts.json) {
  const report = {
    corpus: corpus.dir,
    files: corpus.sheets.length,
    bytes: corpus.total,
    node: process.version,
    seconds: opts.seconds,
    rounds: opts.rounds,
    peers: Object.fromEntries(
      Object.entries(results).map(([name, r]) => [
        name,
        { version: peers[name].version, how: peers[name].how, mib_per_second: r.bytes_per_second / MiB, bytes_per_second: r.bytes_per_second },
      ]),
    ),
  };
  if (ours) {
    report.ours = Object.fromEntries(Object.entries(ours).map(([k, v]) => [k, { mib_per_second: v / MiB, bytes_per_second: v }]));
    report.ratios = {};
    for (const [k, v] of Object.entries(ours))
      for (const [p, r] of Object.entries(results)) report.ratios[`${k} / ${p}`] = v / r.bytes_per_second;
  }
  console.log(JSON.stringify(report, null, 2));
} else {
  console.log(`${corpus.sheets.length} stylesheets, ${(corpus.total / 1e6).toFixed(2)} MB, from ${corpus.dir}`);
  console.log(`node ${process.version}; median of ${opts.rounds} rounds of ${opts.seconds} s per peer; MiB/s of input`);
  console.log('');
  const rows = [];
  if (ours) for (const [k, v] of Object.entries(ours)) rows.push([`ours ${k}`, fmt(v)]);
  for (const [name, r] of Object.entries(results))
    rows.push([`${name} ${peers[name].version}: ${peers[name].how}`, fmt(r.bytes_per_second)]);
  const w = Math.max(...rows.map((r) => r[0].length));
  for (const [label, value] of rows) console.log(`  ${label.padEnd(w)}  ${value.padStart(7)} MiB/s`);
  if (ours) {
    console.log('');
    console.log('ratios (ours / peer):');
    for (const [k, v] of Object.entries(ours))
      for (const [p, r] of Object.entries(results))
        console.log(`  ${`${k} / ${p}`.padEnd(30)}  ${(v / r.bytes_per_second).toFixed(2)}x`);
  }
}
