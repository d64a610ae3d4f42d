#!/usr/bin/env node
// Outside check of the selector engine against the npm packages `specificity` and
// `css-select` (over an `htmlparser2` tree).
//
//   node tests/outside/check_selectors.mjs [--verbose] NOLDA_INSPECT [HTML_DIR]
//
// For the fixture pages below and for every .html file of HTML_DIR (default
// ../shared/corpus/html-real, relative to the working directory, which is the repository
// root under CTest), runs `NOLDA_INSPECT select PAGE SELECTOR...` (the page tree as written,
// no board view) and
//   (a) fails when the tool crashed or printed something unreadable;
//   (b) compares each parsed selector's specificity with `specificity`;
//   (c) compares the elements each selector matches with the ones `css-select` selects.
//       Elements are lined up by the byte offset of their start tag. The two readers build
//       their trees each in their own way, so matches are compared only on pages whose
//       trees agree (the same elements, each under the same parent, checked with
//       `NOLDA_INSPECT page`); a fixture page whose trees disagree is a failure, a real
//       page is counted as skipped. Elements that both trees hold but fill differently
//       (text inside one and not the other) are left out of the comparison.
// A selector that one of the packages cannot handle (css-select knows no `of S`, no
// namespaces, no pseudo-elements and none of `:focus-within`, `:focus-visible`; the
// specificity package reads one selector grammar of its own) is counted, not compared.
// Deliberate differences (DIFFERENCES below) are counted, not failed.
//
// Exit status: 0 all good, 1 a crash or an unexplained difference, 77 when the npm
// packages are not installed (CTest reports the test as skipped).

import fs from 'node:fs';
import path from 'node:path';
import { runInspect } from './inspect_run.mjs';

const SKIP = 77;
const MAX_LISTED = 25;

let calculate, selectAll, parseDocument;
try {
  ({ calculate } = await import('specificity'));
  ({ selectAll } = await import('css-select'));
  ({ parseDocument } = await import('htmlparser2'));
} catch (e) {
  console.log(`check_selectors: npm packages missing (${e.message}); skipped`);
  process.exit(SKIP);
}

// Selectors whose matches differ from css-select's on purpose, with the reason.
const DIFFERENCES = {
  ':scope': 'with no scoping root our `:scope` (and a top-level `&`) matches the root ' +
    'element; css-select, selecting from the document, matches nothing',
  '& > *': 'a top-level `&` is `:scope`, the root element; css-select does not read `&`',
  '[lang|=EN]': 'css-select compares the values of some HTML attributes (`lang` among ' +
    'them) without regard to case; our engine compares every value case-sensitively ' +
    'unless the selector carries the `i` flag',
  '[type=TEXT]': 'css-select compares the values of some HTML attributes (`type` among ' +
    'them) without regard to case; our engine compares every value case-sensitively ' +
    'unless the selector carries the `i` flag',
};

// Small pages whose trees both readers build alike, and the selectors to try on them.
const FIXTURES = [
  {
    name: 'list',
    page: `<main id="m" class="page">
  <ul class="list  big">
    <li class="Card">one</li>
    <li class="card x" title="a&amp;b" lang="en-US">two</li>
    <p></p>
    <li title="a&b" data-x>three <b>bold</b></li>
    <li data-n="1"><a href="#top">top</a></li>
  </ul>
  <a href="https://example.org/x.pdf" rel="nofollow noopener">link</a>
  <div> </div>
  <div><!-- only a comment --></div>
  <input type="text" name="q">
  <section><h2>Title</h2><p>first</p><p>second</p><span></span><p>third</p></section>
</main>
`,
    selectors: [
      'li', 'LI', '*', '.card', '.Card', '.big', '.list.big', '#m', '#M', 'main.page > ul',
      '[title="a&amp;b"]', '[title="a&b"]', '[data-x]', '[data-x=""]', '[DATA-X]',
      '[lang|=en]', '[lang|="en-US"]', '[lang|=EN i]', '[lang|=EN]', '[class~=x]',
      '[class~="card x"]', '[title^=a]', '[title$=b]', '[title*="&amp;"]', '[title^=""]',
      '[class=card i]', '[class=card s]', '[href$=".pdf"]', '[rel~=noopener]',
      '[type=text]', '[type=TEXT]', '[type=TEXT i]', 'ul > li', 'main li', 'main > li',
      'li + li', 'li ~ li', 'p + li', 'li + p', 'li ~ p ~ li', 'h2 + p', 'h2 ~ p', 'p + p',
      'section > p:last-child', 'section > :last-child', ':root', ':scope', '& > *',
      ':empty', 'li:first-child', 'li:last-child', ':only-child', 'li:nth-child(2)',
      'ul > :nth-child(2n+1)', 'ul > :nth-child(odd)', 'ul > :nth-child(even)',
      'li:nth-last-child(-n+2)', 'li:nth-of-type(3)', 'p:nth-of-type(2)',
      'section > :nth-last-of-type(1)', 'ul > :nth-child(-n+2)', 'ul > :nth-child(n+3)',
      'ul > :nth-child(0n+0)', 'li:first-of-type', 'li:last-of-type', 'p:only-of-type',
      'span:only-of-type', ':is(p, span)', ':where(#m)', 'li:not(.card)',
      'li:not(.card, [title])', ':not(:hover)', ':is(ul, main) > :is(a, p)',
      'ul:has(> p)', 'main:has(> p)', 'main:has(span)', 'li:has(+ p)', 'li:has(~ p)',
      ':has(~ li)', 'li:has(> a[href^="#"])', ':has(> li + p)', 'a:hover', 'a:focus',
      'a:active', 'a:not(:focus)', ':nth-child(2 of li)', ':nth-last-child(1 of .card, b)',
      'li::before', 'li:focus-within', 'a:focus-visible', '*|li', 'li > b',
      'main :not(section) > p', ':not(:has(*))', 'section :is(h2, p):not(:first-child)',
      ':is(#m, .x) li', ':where(.list) > li:is(.card, [data-n])',
    ],
  },
  {
    name: 'nested',
    page: `<html><head><title>t</title><style>p { }</style></head>
<body>
<div id="a"><div id="b"><div id="c"><p>deep <i>x</i></p></div></div></div>
<table><tbody><tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></tbody></table>
<ol><li>1</li><li>2</li><li>3</li><li>4</li><li>5</li><li>6</li><li>7</li></ol>
<template><div class="t">in template</div></template>
</body></html>
`,
    selectors: [
      'div div p', 'div > div > div > p', '#a p', '#a > p', '#a div div p i', 'body > div',
      'html > body', ':root', 'head > *', 'style', 'title + style', 'td:nth-child(2)',
      'tr:last-child td:first-child', 'tr + tr td', 'li:nth-child(3n)',
      'li:nth-child(3n+1)', 'li:nth-last-child(2n)', 'li:nth-child(-n+3)',
      'li:nth-child(n+5):nth-child(-n+6)', 'li:nth-of-type(odd)', 'ol > :last-of-type',
      'div:has(p i)', 'div:has(> p)', 'body :has(> td)', ':not(div) > p', 'template > div',
      'template .t', '*:empty', 'p:only-child', 'i:only-of-type', 'div:not(:has(div))',
      'table td + td', ':where(tr) > td', ':is(#a, #b, #c)', '#c:first-child',
    ],
  },
];

// Selectors tried on the real pages.
const REAL_SELECTORS = [
  'div', 'p', 'a', 'p a', 'div > p', 'ul > li', 'li:first-child', 'li:last-child',
  'li:nth-child(2n+1)', 'tr:nth-child(even) td', 'td:nth-last-child(-n+2)',
  'h1 + p', 'h2 ~ p', 'h2 + *', '[href]', '[href^="http"]', '[href$=".html"]',
  '[href*="#"]', '[class]', '[id]', 'div[class] > a[href]', ':root', ':empty',
  'span:only-child', 'p:only-of-type', 'pre:first-of-type', 'code:last-of-type',
  ':not(div)', 'div:not(:has(div))', 'li:has(> a)', 'ul:has(li + li + li)',
  'p:has(+ pre)', ':is(h1, h2, h3) + p', ':where(table) tr > td:first-child', 'dt + dd',
  'a:not([href^="#"])', 'body > *', 'table tr td a', 'div div div div', 'section > h2',
  '[lang|=en]', 'meta[name]', 'link[rel~=stylesheet]', 'script[src]', ':is(em, strong)',
  'p:empty', 'div:not(:empty)',
];

function usage() {
  console.error('usage: node check_selectors.mjs [--verbose] NOLDA_INSPECT [HTML_DIR]');
  process.exit(2);
}

// The byte offset of every UTF-16 index of `text` (and of its end).
function byteOffsets(text) {
  const at = new Array(text.length + 1);
  let bytes = 0;
  for (let i = 0; i < text.length; ) {
    const cp = text.codePointAt(i);
    const units = cp > 0xffff ? 2 : 1;
    for (let k = 0; k < units; k++) at[i + k] = bytes;
    bytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    i += units;
  }
  at[text.length] = bytes;
  return at;
}

const isElement = (n) => n.type === 'tag' || n.type === 'script' || n.type === 'style';

// htmlparser2's tree with each element's start offset in bytes.
function theirTree(text) {
  const dom = parseDocument(text, {
    withStartIndices: true,
    withEndIndices: true,
    decodeEntities: false,
    lowerCaseTags: true,
    lowerCaseAttributeNames: true,
  });
  const bytes = byteOffsets(text);
  const start = new Map();
  const pairs = [];
  const holdsText = new Map();  // element start -> whether it holds text
  const walk = (node) => {
    for (const child of node.children || []) {
      if (isElement(child)) {
        start.set(child, bytes[child.startIndex]);
        const parent = isElement(node) ? start.get(node) : -1;
        pairs.push(`${bytes[child.startIndex]}<${parent}`);
        holdsText.set(bytes[child.startIndex],
          (child.children || []).some((c) => c.type === 'text' && c.data.length > 0));
      }
      walk(child);
    }
  };
  walk(dom);
  return { dom, start, pairs, text: holdsText };
}

// Our tree as (start, parent start) pairs, from `nolda-inspect page`.
function ourPairs(tool, input) {
  const run = runInspect(tool, 'page', undefined, input);
  if (run.crash) return run;
  const nodes = run.out.nodes;
  const pairs = [];
  const text = new Map();
  for (const n of nodes) {
    if (n.kind === 'Element') {
      const parent = nodes[n.parent];
      pairs.push(`${n.startTag[0]}<${parent && parent.kind === 'Element' ? parent.startTag[0] : -1}`);
      if (!text.has(n.startTag[0])) text.set(n.startTag[0], false);
    } else if ((n.kind === 'Text' || n.kind === 'RawText') && n.span[1] > n.span[0]) {
      const parent = nodes[n.parent];
      if (parent && parent.kind === 'Element') text.set(parent.startTag[0], true);
    }
  }
  return { pairs, text };
}

function sameList(a, b) {
  return a.length === b.length && a.every((x, i) => x === b[i]);
}

function main() {
  let args = process.argv.slice(2);
  const verbose = args[0] === '--verbose';
  if (verbose) args = args.slice(1);
  if (args.length < 1 || args.length > 2) usage();
  const tool = args[0];
  const dir = args[1] ?? '../shared/corpus/html-real';

  const pages = FIXTURES.map((f) => ({
    name: `fixture ${f.name}`, text: f.page, selectors: f.selectors, fixture: true,
  }));
  if (fs.existsSync(dir)) {
    for (const file of fs.readdirSync(dir).filter((f) => f.endsWith('.html')).sort()) {
      const bytes = fs.readFileSync(path.join(dir, file));
      let text;
      try {
        text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
      } catch {
        pages.push({ name: file, skipped: 'not UTF-8' });
        continue;
      }
      pages.push({ name: file, text, selectors: REAL_SELECTORS, fixture: false });
    }
  } else {
    console.log(`check_selectors: ${dir} not found; fixtures only`);
  }

  const failures = [];
  const counts = {
    pages: 0, pagesSkipped: 0, selectors: 0, specificity: 0, specificityUnread: 0,
    matches: 0, matchesUnread: 0, differences: 0, ourErrors: 0, disputed: 0,
  };
  const fail = (text) => failures.push(text);

  for (const page of pages) {
    if (page.skipped) {
      counts.pagesSkipped++;
      if (verbose) console.log(`${page.name}: skipped (${page.skipped})`);
      continue;
    }
    counts.pages++;
    const ours = runInspect(tool, 'select', undefined, page.text, page.selectors);
    if (ours.crash) {
      fail(`${page.name}: nolda-inspect select ${ours.crash}`);
      continue;
    }
    const theirs = theirTree(page.text);
    const our = ourPairs(tool, page.text);
    if (our.crash) {
      fail(`${page.name}: nolda-inspect page ${our.crash}`);
      continue;
    }
    const treesAgree = sameList(our.pairs, theirs.pairs);
    // Elements that both readers place alike but fill differently (a `<p/>` that we read as
    // closed and htmlparser2 as open, holding the text after it) are left out of the
    // comparison of matches.
    const disputed = new Set();
    if (treesAgree) {
      for (const [at, has] of our.text) if (theirs.text.get(at) !== has) disputed.add(at);
      counts.disputed += disputed.size;
      if (page.fixture && disputed.size > 0) fail(`${page.name}: the readers fill elements differently`);
    }
    if (!treesAgree) {
      if (page.fixture) {
        fail(`${page.name}: the two readers build different trees`);
      } else {
        counts.pagesSkipped++;
        if (verbose) console.log(`${page.name}: trees differ; matches not compared`);
      }
    }
    ours.out.forEach((result, i) => {
      const selector = page.selectors[i];
      counts.selectors++;
      if (result.selector !== selector) {
        fail(`${page.name}: result ${i} is for ${result.selector}, not ${selector}`);
        return;
      }
      if (result.error !== undefined) {
        counts.ourErrors++;
        // Everything the fixtures and real selectors use is meant to parse.
        fail(`${page.name}: ${selector}: our parser refused it: ${result.error}`);
        return;
      }
      // Specificity.
      let found;
      try {
        found = calculate(selector);
        found = Array.isArray(found) ? found : [found];
      } catch {
        found = null;
      }
      if (!found || found.length !== 1) {
        counts.specificityUnread++;
      } else {
        counts.specificity++;
        const s = found[0];
        const theirCounts = [s.A ?? s.a, s.B ?? s.b, s.C ?? s.c];
        if (!sameList(theirCounts, result.specificity)) {
          fail(`${page.name}: ${selector}: specificity ${JSON.stringify(result.specificity)}, ` +
            `the specificity package says ${JSON.stringify(theirCounts)}`);
        }
      }
      // Matches.
      if (!treesAgree) return;
      let selected;
      try {
        selected = selectAll(selector, theirs.dom, { xmlMode: false })
          .map((e) => theirs.start.get(e))
          .filter((at) => !disputed.has(at))
          .sort((a, b) => a - b);
      } catch {
        counts.matchesUnread++;
        return;
      }
      counts.matches++;
      const ourStarts = result.starts.filter((at) => !disputed.has(at)).sort((a, b) => a - b);
      if (!sameList(ourStarts, selected)) {
        if (DIFFERENCES[selector] !== undefined) {
          counts.differences++;
          if (verbose) console.log(`${page.name}: ${selector}: ${DIFFERENCES[selector]}`);
          return;
        }
        fail(`${page.name}: ${selector}: we match [${ourStarts.join(', ')}], ` +
          `css-select [${selected.join(', ')}]`);
      }
    });
  }

  console.log(`check_selectors: ${counts.pages} pages (${counts.pagesSkipped} not compared), ` +
    `${counts.selectors} selector runs; specificity compared ${counts.specificity} ` +
    `(${counts.specificityUnread} unread by the package); matches compared ${counts.matches} ` +
    `(${counts.matchesUnread} unread by css-select, ${counts.differences} deliberate ` +
    `differences, ${counts.disputed} elements the readers fill differently left out)`);
  if (failures.length > 0) {
    for (const f of failures.slice(0, MAX_LISTED)) console.log(`FAIL ${f}`);
    if (failures.length > MAX_LISTED) console.log(`... and ${failures.length - MAX_LISTED} more`);
    console.log(`check_selectors: ${failures.length} failures`);
    process.exit(1);
  }
  console.log('check_selectors: all good');
}

main();
