#!/usr/bin/env node
// Outside check of dynamic content detection against parse5.
//
//   node tests/outside/check_dynamic.mjs [--verbose] NOLDA_INSPECT [CORPUS_DIR]
//
// --verbose also lists every input with its two answers.
// Reads, from CORPUS_DIR (default ../shared/corpus, relative to the working directory,
// which is the repository root under CTest), every .html file of html-real/ and the input
// (`#data`) of every html5lib tree-construction test (the .dat files of any folder named
// tree-construction, at any depth). Each input is parsed as a whole document by parse5,
// once with scripting enabled and once disabled, as a browser may do either. When either
// tree holds
//   - a `script` element (HTML or SVG),
//   - an attribute whose name starts with "on",
//   - an `iframe`, `object` or `embed` element, or
//   - a `javascript:` URL (as a browser's URL parser reads the scheme) in `href`, `src`,
//     `action` or `formaction` (also `xlink:href`),
// then `NOLDA_INSPECT page - --dynamic` must not answer "dynamic": null. The opposite case
// (we call a page dynamic where parse5 finds none of these) is counted, not failed: the
// detection errs on the side of refusing, and finds more than these four constructs.
//
// Exit status: 0 all good, 1 a page we call static while parse5 finds running content, a
// crash of the tool or a detector that misses its own known samples, 77 when the npm
// packages are not installed (CTest reports the test as skipped).

import { runInspectAsync } from './inspect_run.mjs';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const SKIP = 77;
const NAME = 'outside_dynamic';
const here = path.dirname(fileURLToPath(import.meta.url));
const MAX_LISTED = 40;

function usage() {
  console.error('usage: node check_dynamic.mjs [--verbose] NOLDA_INSPECT [CORPUS_DIR]');
  process.exit(2);
}

// --- what parse5 finds -------------------------------------------------------------------

const EMBEDDING = new Set(['iframe', 'object', 'embed']);
const URL_ATTRIBUTES = new Set(['href', 'src', 'action', 'formaction']);

// Whether a URL's scheme is `javascript`, read the way a browser's URL parser reads it:
// leading and trailing C0 controls and spaces stripped, every tab, line feed and carriage
// return removed, the scheme compared without regard to ASCII case.
export function isJavascriptUrl(value) {
  let v = value.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '');
  v = v.replace(/[\t\n\r]/g, '');
  return v.slice(0, 11).toLowerCase() === 'javascript:';
}

// The first running construct in a parse5 tree (template contents included), as a short
// description, or null.
export function runningContent(root) {
  const stack = [root];
  while (stack.length) {
    const node = stack.pop();
    if (node.tagName !== undefined) {
      const tag = node.tagName.toLowerCase();
      if (tag === 'script') return `<${tag}> element`;
      if (EMBEDDING.has(tag)) return `<${tag}> element`;
      for (const a of node.attrs ?? []) {
        const name = a.name.toLowerCase();
        if (name.startsWith('on')) return `attribute ${a.prefix ? a.prefix + ':' : ''}${a.name} on <${tag}>`;
        if (URL_ATTRIBUTES.has(name) && isJavascriptUrl(a.value)) {
          return `javascript: URL in ${a.prefix ? a.prefix + ':' : ''}${a.name} on <${tag}>`;
        }
      }
    }
    const children = [...(node.childNodes ?? [])];
    if (node.content) children.push(node.content);  // a template's contents
    for (let i = children.length - 1; i >= 0; i -= 1) stack.push(children[i]);
  }
  return null;
}

// What parse5 finds in a text, scripting enabled or disabled, or null.
function parse5Finds(parse5, text) {
  for (const scriptingEnabled of [true, false]) {
    const found = runningContent(parse5.parse(text, { scriptingEnabled }));
    if (found) return found + (scriptingEnabled ? '' : ' (scripting disabled)');
  }
  return null;
}

// Inputs whose answer is known, so that the detector above cannot pass the check by
// finding nothing.
const SAMPLES = [
  ['<script>x()</script>', true],
  ['<p onclick="x()">a</p>', true],
  ['<svg><script>x()</script></svg>', true],
  ['<svg><a xlink:href="javascript:x()">a</a></svg>', true],
  ['<a href=" JaVa&#x0A;Script:x()">a</a>', true],
  ['<form action="javascript:x()"></form>', true],
  ['<button formaction="javascript:x()">a</button>', true],
  ['<iframe src="a.html"></iframe>', true],
  ['<object data="a.svg"></object>', true],
  ['<embed src="a.svg">', true],
  ['<template><img src=a onerror="x()"></template>', true],
  ['<noscript><iframe></iframe></noscript>', true],  // markup only with scripting disabled
  ['<p>a <a href="page.html#top">b</a> <img src="https://example.org/a.png"></p>', false],
  ['<a href="java\\script:x">a</a>', false],
  ['<title><script>x()</script></title>', false],  // text inside a title
];

// --- the inputs --------------------------------------------------------------------------

// The `#data` sections of an html5lib tree-construction file, each without its last line
// feed, with the 1-based line where the section starts.
export function datInputs(text) {
  const out = [];
  const lines = text.split('\n');
  for (let i = 0; i < lines.length; i += 1) {
    if (lines[i] !== '#data') continue;
    const start = i + 1;
    let end = start;
    while (end < lines.length && lines[end] !== '#errors') end += 1;
    out.push({ line: start + 1, text: lines.slice(start, end).join('\n') });
    i = end;
  }
  return out;
}

function findDirs(dir, name, out = []) {
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    if (!e.isDirectory()) continue;
    const p = path.join(dir, e.name);
    if (e.name === name) out.push(p);
    else findDirs(p, name, out);
  }
  return out;
}

function datFiles(dir, out = []) {
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) datFiles(p, out);
    else if (e.name.endsWith('.dat')) out.push(p);
  }
  return out.sort();
}

// --- running the tool --------------------------------------------------------------------

// Runs `page - --dynamic` on `input` (a Buffer); resolves to { out } or { crash }.
async function inspectDynamic(inspect, input) {
  const run = await runInspectAsync(inspect, 'page', undefined, input, ['--dynamic']);
  if (run.out && !('dynamic' in run.out)) return { crash: 'printed no "dynamic" key' };
  return run;
}

// Runs `work` over `items` with at most `width` at a time; keeps the order of results.
async function pool(items, width, work) {
  const results = new Array(items.length);
  let next = 0;
  async function lane() {
    while (next < items.length) {
      const i = next;
      next += 1;
      results[i] = await work(items[i]);
    }
  }
  await Promise.all(Array.from({ length: Math.min(width, items.length) }, lane));
  return results;
}

function indent(text, by = '      ') {
  return text.split('\n').slice(0, 20).map((l) => by + l).join('\n');
}

function describe(dynamic) {
  return dynamic === null ? 'static' : `${dynamic.kind}${dynamic.text ? ' ' + dynamic.text : ''} on line ${dynamic.line}`;
}

async function main() {
  const args = process.argv.slice(2);
  const verbose = args.includes('--verbose');
  const [inspectArg, corpusArg] = args.filter((a) => a !== '--verbose');
  if (!inspectArg) usage();
  if (!fs.existsSync(path.join(here, 'node_modules', 'parse5'))) {
    console.log(`${NAME}: SKIPPED: the npm packages of tests/outside are not installed; ` +
      'run scripts/install-deps (it runs `npm ci` there)');
    process.exit(SKIP);
  }
  const parse5 = await import('parse5');
  const inspect = path.resolve(inspectArg);
  const corpus = corpusArg ?? path.join('..', 'shared', 'corpus');
  if (!fs.existsSync(corpus)) {
    console.error(`${NAME}: no corpus folder ${corpus} (run from the repository root)`);
    process.exit(2);
  }

  let failed = 0;
  for (const [text, expected] of SAMPLES) {
    const found = parse5Finds(parse5, text) !== null;
    if (found !== expected) {
      failed += 1;
      console.log(`  DETECTOR  ${JSON.stringify(text)}: parse5 side ${found ? 'finds' : 'misses'} running content`);
    }
  }

  // Every input: { where, bytes }.
  const inputs = [];
  const pagesDir = path.join(corpus, 'html-real');
  if (!fs.existsSync(pagesDir)) {
    console.error(`${NAME}: no page folder ${pagesDir}`);
    process.exit(2);
  }
  for (const f of fs.readdirSync(pagesDir).filter((f) => f.endsWith('.html')).sort()) {
    inputs.push({ where: path.join('html-real', f), bytes: fs.readFileSync(path.join(pagesDir, f)) });
  }
  const pageCount = inputs.length;
  const treeDirs = findDirs(corpus, 'tree-construction');
  let datCount = 0;
  for (const dir of treeDirs) {
    for (const file of datFiles(dir)) {
      datCount += 1;
      const rel = path.relative(corpus, file);
      for (const { line, text } of datInputs(fs.readFileSync(file, 'utf8'))) {
        inputs.push({ where: `${rel}:${line}`, bytes: Buffer.from(text, 'utf8') });
      }
    }
  }
  if (pageCount === 0 || datCount === 0) {
    console.error(`${NAME}: found ${pageCount} pages and ${datCount} tree-construction files under ${corpus}`);
    process.exit(2);
  }
  console.log(`${NAME}: ${path.basename(inspect)} page --dynamic against parse5 on ${pageCount} pages ` +
    `and ${inputs.length - pageCount} tree-construction inputs of ${datCount} files`);

  const width = Math.max(1, Math.min(4, os.cpus().length));
  const runs = await pool(inputs, width, (input) => inspectDynamic(inspect, input.bytes));

  const totals = { crashed: 0, missed: 0, bothDynamic: 0, bothStatic: 0, onlyOurs: 0 };
  const onlyOursByKind = new Map();
  const listed = { crash: 0, missed: 0 };
  for (let i = 0; i < inputs.length; i += 1) {
    const { where, bytes } = inputs[i];
    const run = runs[i];
    if (run.crash) {
      totals.crashed += 1;
      if (listed.crash++ < MAX_LISTED) console.log(`  CRASH     ${where}\n${indent(run.crash)}`);
      continue;
    }
    const ours = run.out.dynamic;
    const theirs = parse5Finds(parse5, bytes.toString('utf8'));
    if (theirs && ours === null) {
      totals.missed += 1;
      if (listed.missed++ < MAX_LISTED) {
        console.log(`  MISSED    ${where}: we say static, parse5 finds ${theirs}`);
        if (bytes.length <= 400) console.log(indent(JSON.stringify(bytes.toString('utf8'))));
      }
    } else if (theirs) {
      totals.bothDynamic += 1;
      if (verbose) console.log(`  ok        ${where}: ${describe(ours)}; parse5: ${theirs}`);
    } else if (ours === null) {
      totals.bothStatic += 1;
      if (verbose) console.log(`  ok        ${where}: static for both`);
    } else {
      totals.onlyOurs += 1;
      onlyOursByKind.set(ours.kind, (onlyOursByKind.get(ours.kind) ?? 0) + 1);
      if (verbose) console.log(`  stricter  ${where}: ${describe(ours)}; parse5 finds none of its four`);
    }
  }
  for (const [kind, n] of [...onlyOursByKind].sort()) {
    console.log(`  dynamic for us only, ${kind}: ${n}`);
  }
  failed += totals.crashed + totals.missed;
  console.log(`${NAME}: ${inputs.length} inputs, ${totals.bothDynamic} dynamic for both, ` +
    `${totals.bothStatic} static for both, ${totals.onlyOurs} dynamic for us only, ` +
    `${totals.missed} static for us but running for parse5, ${totals.crashed} crashed`);
  console.log(failed ? `${NAME}: FAILED` : `${NAME}: passed`);
  process.exit(failed ? 1 : 0);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main().catch((e) => {
    console.error(`${NAME}: ${e.stack || e}`);
    process.exit(1);
  });
}
