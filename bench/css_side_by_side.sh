#!/usr/bin/env bash
# Stylesheet reading side by side: our css_bench (tokenizer, tree) and the peers postcss and
# lightningcss (bench/css-peers/measure.mjs) over the same stylesheets of css-real, in one
# run, then the ratios ours / peer.
#
# Needs the Release build of css_bench and the peers' npm packages:
#   cmake -S . -B build/css-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNOLDA_BENCH=ON -DNOLDA_SANITIZE=OFF
#   cmake --build build/css-release --target css_bench
#   scripts/install-deps            (runs npm ci in bench/css-peers)
#
# Environment: CSS_BENCH (path of css_bench, default build/css-release/bench/css_bench),
# REPETITIONS (css_bench repetitions, default 5), ROUNDS and SECONDS_PER_ROUND (for the
# peers, default 5 and 2). Extra arguments go to measure.mjs (for example --json).
set -euo pipefail
cd "$(dirname "$0")/.."

css_bench="${CSS_BENCH:-build/css-release/bench/css_bench}"
repetitions="${REPETITIONS:-5}"
rounds="${ROUNDS:-5}"
seconds="${SECONDS_PER_ROUND:-2}"

if [[ ! -x "$css_bench" ]]; then
  echo "css_side_by_side: no $css_bench; build it with" >&2
  echo "  cmake -S . -B build/css-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNOLDA_BENCH=ON -DNOLDA_SANITIZE=OFF" >&2
  echo "  cmake --build build/css-release --target css_bench" >&2
  exit 1
fi
if [[ ! -d bench/css-peers/node_modules/postcss || ! -d bench/css-peers/node_modules/lightningcss ]]; then
  echo "css_side_by_side: the peers are not installed; run scripts/install-deps" >&2
  echo "  (or: cd bench/css-peers && npm ci)" >&2
  exit 1
fi

ours_json="$(mktemp)"
trap 'rm -f "$ours_json"' EXIT

echo "css_side_by_side: css_bench, median of $repetitions repetitions..." >&2
"$css_bench" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$ours_json" --benchmark_out_format=json >/dev/null

echo "css_side_by_side: postcss and lightningcss, median of $rounds rounds of $seconds s..." >&2
node bench/css-peers/measure.mjs --rounds "$rounds" --seconds "$seconds" --ours "$ours_json" "$@"
