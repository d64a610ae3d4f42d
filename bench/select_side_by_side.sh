#!/usr/bin/env bash
# Selector matching side by side: our select_bench (every selector of a set against every
# element of the real pages) and css-select over htmlparser2's tree
# (bench/select-peers/measure.mjs) with the same selectors on the same pages of html-real,
# in one run, then the ratios ours / css-select in tests (one selector, one element) per
# second. Both run on the same core (CORE, default 5). The pair runs RUNS times, one after
# the other, and the script ends with the median of each ratio over the runs: this
# machine's speed moves from one minute to the next, and a ratio taken within one run is
# steadier than either figure alone.
#
# Needs the Release build of select_bench and the peer's npm packages:
#   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DNOLDA_BENCH=ON -DNOLDA_TESTS=OFF
#   cmake --build build/rel --target select_bench
#   scripts/install-deps            (runs npm ci in bench/select-peers)
#
# Environment: SELECT_BENCH (path of select_bench, default build/rel/bench/select_bench),
# REPETITIONS (select_bench repetitions, default 5), ROUNDS and SECONDS_PER_ROUND (for the
# peer, default 5 and 2), RUNS (pairs of runs, default 3), CORE (the core both are pinned
# to; empty for none; best one that no other long job is pinned to). Extra arguments go to
# measure.mjs (for example --json).
set -euo pipefail
cd "$(dirname "$0")/.."

select_bench="${SELECT_BENCH:-build/rel/bench/select_bench}"
repetitions="${REPETITIONS:-5}"
rounds="${ROUNDS:-5}"
seconds="${SECONDS_PER_ROUND:-2}"
runs="${RUNS:-3}"
core="${CORE-5}"

if [[ ! -x "$select_bench" ]]; then
  echo "select_side_by_side: no $select_bench; build it with" >&2
  echo "  cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DNOLDA_BENCH=ON -DNOLDA_TESTS=OFF" >&2
  echo "  cmake --build build/rel --target select_bench" >&2
  exit 1
fi
if [[ ! -d bench/select-peers/node_modules/css-select || ! -d bench/select-peers/node_modules/htmlparser2 ]]; then
  echo "select_side_by_side: the peer is not installed; run scripts/install-deps" >&2
  echo "  (or: cd bench/select-peers && npm ci)" >&2
  exit 1
fi
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "select_side_by_side: RUNS must be a positive whole number" >&2
  exit 2
fi
pin=()
if [[ -n "$core" ]]; then pin=(taskset -c "$core"); fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for ((run = 1; run <= runs; ++run)); do
  echo "select_side_by_side: run $run of $runs: select_bench, median of $repetitions repetitions..." >&2
  "${pin[@]}" "$select_bench" --benchmark_filter='^BM_Match' \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_format=json --benchmark_out="$work/ours_$run.json" \
    --benchmark_out_format=json >/dev/null
  echo "select_side_by_side: run $run of $runs: css-select, median of $rounds rounds of $seconds s..." >&2
  "${pin[@]}" node bench/select-peers/measure.mjs --rounds "$rounds" --seconds "$seconds" \
    --ours "$work/ours_$run.json" --out "$work/report_$run.json" "$@"
done

if ((runs > 1)); then
  # The median of each ratio over the runs, with the lowest and the highest.
  node --input-type=module - "$work"/report_*.json <<'JS'
import { readFileSync } from 'node:fs';
const reports = process.argv.slice(2).map((f) => JSON.parse(readFileSync(f, 'utf8')));
console.log('');
console.log(`median ratios over ${reports.length} runs (lowest, highest):`);
for (const name of Object.keys(reports[0].ratios)) {
  const v = reports.map((r) => r.ratios[name]).sort((a, b) => a - b);
  const mid = v.length >> 1;
  const median = v.length % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
  const label = name.replace(' / css-select ', ' / ');
  console.log(`  ${label.padEnd(34)}  ${median.toFixed(2)}x  ` +
    `(${v[0].toFixed(2)}x, ${v[v.length - 1].toFixed(2)}x)`);
}
JS
fi
