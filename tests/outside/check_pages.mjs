#!/usr/bin/env node
// Outside check of the page reader against parse5.
//
//   node tests/outside/check_pages.mjs [--verbose] NOLDA_INSPECT [PAGES_DIR]
//
// --verbose also lists every difference that a deliberate rule explained.
// Runs `NOLDA_INSPECT page FILE` on every .html file of PAGES_DIR (default
// ../shared/corpus/html-real, relative to the working directory, which is the repository
// root under CTest) and
//   (a) fails when the reader crashed or its output breaks an invariant of its own
//       (spans inside the source, tokens covering it, names matching the text, ...);
//   (b) compares the element tree of every page we read as clean with the one parse5
//       builds, after the deliberate differences listed in page_compare.mjs, and fails on
//       any difference that they do not explain;
//   (c) lists the pages we read as unclean with their first diagnostic, without failing.
//
// Exit status: 0 all good, 1 a crash, a broken invariant or an unexplained difference,
// 77 when the npm packages are not installed (CTest reports the test as skipped).

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInspect } from './inspect_run.mjs';

const SKIP = 77;
const here = path.dirname(fileURLToPath(import.meta.url));
const MAX_LISTED = 25;

function usage() {
  console.error('usage: node check_pages.mjs [--verbose] NOLDA_INSPECT [PAGES_DIR]');
  process.exit(2);
}

// Runs the inspect tool's page reader on one file (or on `input`).
export function inspectPage(inspect, file, input) {
  return runInspect(inspect, 'page', file, input);
}

function indent(text, by = '      ') {
  return text.split('\n').slice(0, 30).map((l) => by + l).join('\n');
}

async function main() {
  const args = process.argv.slice(2);
  const verbose = args.includes('--verbose');
  const [inspectArg, pagesArg] = args.filter((a) => a !== '--verbose');
  if (!inspectArg) usage();
  if (!fs.existsSync(path.join(here, 'node_modules', 'parse5'))) {
    console.log('outside_parse5: SKIPPED: the npm packages of tests/outside are not installed; ' +
      'run scripts/install-deps (it runs `npm ci` there)');
    process.exit(SKIP);
  }
  const parse5 = await import('parse5');
  const { Lines } = await import('./source_text.mjs');
  const { RULES, checkOutput, comparePage } = await import('./page_compare.mjs');

  const inspect = path.resolve(inspectArg);
  const pagesDir = pagesArg ?? path.join('..', 'shared', 'corpus', 'html-real');
  if (!fs.existsSync(pagesDir)) {
    console.error(`outside_parse5: no page folder ${pagesDir} (run from the repository root)`);
    process.exit(2);
  }
  const pages = fs.readdirSync(pagesDir).filter((f) => f.endsWith('.html')).sort();
  if (pages.length === 0) {
    console.error(`outside_parse5: no .html files in ${pagesDir}`);
    process.exit(2);
  }
  console.log(`outside_parse5: ${path.basename(inspect)} page, compared with parse5 ` +
    `${parse5Version()}, on ${pages.length} pages of ${pagesDir}`);

  const totals = { crashed: 0, broken: 0, clean: 0, unclean: 0, differing: 0, compared: 0 };
  const explainedTotal = new Map();
  const unclean = [];
  for (const page of pages) {
    const file = path.join(pagesDir, page);
    const bytes = fs.readFileSync(file);
    const lines = new Lines(bytes);
    const run = inspectPage(inspect, file);
    if (run.crash) {
      totals.crashed += 1;
      console.log(`  CRASH     ${page}: the reader failed\n${indent(run.crash)}`);
      continue;
    }
    const out = run.out;
    const problems = checkOutput(bytes, out);
    if (problems.length) {
      totals.broken += 1;
      console.log(`  BROKEN    ${page}: ${problems.length} invariant${problems.length > 1 ? 's' : ''} of the output broken`);
      for (const p of problems.slice(0, MAX_LISTED)) console.log(`      ${p}`);
      continue;
    }
    if (!out.clean) {
      totals.unclean += 1;
      const errors = out.diagnostics.filter((d) => d.severity === 'error');
      const d = errors[0];
      unclean.push(page);
      console.log(`  unclean   ${page}: ${errors.length} error${errors.length > 1 ? 's' : ''}, ` +
        `the first on ${lines.where(d.span[0])}: ${d.message}`);
      continue;
    }
    totals.clean += 1;
    const result = comparePage(bytes, out, parse5);
    totals.compared += result.compared;
    for (const [rule, list] of result.explained) {
      const total = explainedTotal.get(rule) ?? { count: 0, first: null };
      total.count += list.length;
      const placed = list.find((x) => x.offset !== null) ?? list[0];
      if (!total.first) total.first = `${page}${placed.offset !== null ? ' ' + lines.where(placed.offset) : ''}: ${placed.detail}`;
      explainedTotal.set(rule, total);
    }
    const explainedText = [...result.explained].map(([r, list]) => `${r} ${list.length}`).join(', ');
    const listExplained = () => {
      if (!verbose) return;
      for (const [rule, list] of result.explained) {
        for (const x of list) {
          console.log(`      [${rule}] ${x.offset !== null ? lines.where(x.offset) + ': ' : ''}${x.detail}`);
        }
      }
    };
    if (result.differences.length === 0) {
      console.log(`  ok        ${page}: ${result.compared} elements and ${result.attributesCompared} ` +
        `attributes agree (${result.mode} mode)` +
        (explainedText ? `; explained: ${explainedText}` : ''));
      listExplained();
      continue;
    }
    totals.differing += 1;
    console.log(`  DIFFERENT ${page}: ${result.differences.length} unexplained ` +
      `difference${result.differences.length > 1 ? 's' : ''} in ${result.compared} elements (${result.mode} mode)`);
    for (const d of result.differences.slice(0, MAX_LISTED)) console.log(`      ${lines.where(d.offset)}: ${d.message}`);
    if (result.differences.length > MAX_LISTED) console.log(`      ... and ${result.differences.length - MAX_LISTED} more`);
    if (explainedText) console.log(`      explained: ${explainedText}`);
    listExplained();
  }

  if (explainedTotal.size) {
    console.log('differences explained by the deliberate rules of our reader:');
    for (const [rule, total] of [...explainedTotal].sort()) {
      console.log(`  ${rule}: ${total.count}, the first in ${total.first}`);
      console.log(`      why: ${RULES[rule]}`);
    }
  }
  const failed = totals.crashed + totals.broken + totals.differing;
  console.log(`outside_parse5: ${pages.length} pages read, ${totals.clean} clean and compared ` +
    `(${totals.compared} elements), ${totals.unclean} unclean and not compared, ` +
    `${totals.crashed} crashed, ${totals.broken} with broken output, ` +
    `${totals.differing} with unexplained differences`);
  console.log(failed ? 'outside_parse5: FAILED' : 'outside_parse5: passed');
  process.exit(failed ? 1 : 0);

  function parse5Version() {
    try {
      return JSON.parse(fs.readFileSync(path.join(here, 'node_modules', 'parse5', 'package.json'), 'utf8')).version;
    } catch {
      return '(unknown version)';
    }
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main().catch((e) => {
    console.error(`outside_parse5: ${e.stack || e}`);
    process.exit(1);
  });
}
