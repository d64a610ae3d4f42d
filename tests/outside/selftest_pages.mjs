#!/usr/bin/env node
// Checks the checker: runs `NOLDA_INSPECT page -` on small pages whose comparison with
// parse5 has a known outcome, and fails when check_pages would pass a page it must
// reject, reject one it must pass, or credit a difference to the wrong rule.
//
//   node tests/outside/selftest_pages.mjs NOLDA_INSPECT
//
// Exit status: 0 all cases behave, 1 one does not, 77 npm packages not installed.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// Each case: the page, whether we read it as clean, the rules that must explain something,
// and whether an unexplained difference must remain (a finding the check has to report).
const CASES = [
  {
    name: 'plain page agrees',
    page: '<!DOCTYPE html>\n<html><head><title>t</title></head>\n<body><p class=a>x</p>\n<ul><li>a<li>b</ul></body></html>\n',
    rules: [],
    differs: false,
  },
  {
    name: 'implied html, head, body and tbody',
    page: '<!DOCTYPE html><title>t</title><table><tr><td>a<td>b</table>',
    rules: ['implied-wrapper'],
    differs: false,
  },
  {
    name: 'self-closed div is empty for us',
    page: '<!DOCTYPE html><div><span/>x<b>y</b></div>',
    rules: ['self-closing-slash'],
    differs: false,
  },
  {
    name: 'svg names keep their case in parse5',
    page: '<!DOCTYPE html><svg viewBox="0 0 1 1"><linearGradient xlink:href="#a"/></svg>',
    rules: ['foreign-name-case'],
    differs: false,
  },
  {
    name: 'named references beyond the eight',
    page: '<!DOCTYPE html><a title="&copy; 2024 &amp; on">y</a>',
    rules: ['character-references'],
    differs: false,
  },
  {
    name: 'line ends inside attribute values',
    page: '<!DOCTYPE html><p title="a\r\nb">x</p>',
    rules: ['attribute-line-ends'],
    differs: false,
  },
  {
    name: 'template content',
    page: '<!DOCTYPE html><template><i>t</i></template>',
    rules: ['template-content'],
    differs: false,
  },
  {
    name: 'iframe content is text to parse5',
    page: '<!DOCTYPE html><iframe><b>x</b></iframe>',
    rules: ['raw-text-elements'],
    differs: false,
  },
  {
    name: 'element after </html>',
    page: '<!DOCTYPE html><html><head></head><body><p>x</p></body></html><div>late</div>',
    rules: ['content-after-body'],
    differs: false,
  },
  {
    name: 'text before <html>',
    page: 'Content-type: text/html\n<html><head><title>t</title></head><body><p>y</p></body></html>',
    rules: ['wrapper-tag-ignored'],
    differs: false,
  },
  {
    name: 'text in head',
    page: '<!DOCTYPE html><html><head><meta charset=utf-8>\nstray\n</head><body><p>y</p></body></html>',
    rules: ['head-ended-early'],
    differs: false,
  },
  {
    name: 'dt closes a dd further out only for parse5',
    page: '<!DOCTYPE html><dl><dt>a<dd><p>b<dt>c<dd>d</dl>',
    rules: ['innermost-implied-close'],
    differs: false,
  },
  {
    name: 'quirks mode keeps p open at table',
    page: '<p>a<table><tr><td>x</table>',
    rules: ['quirks-p-table'],
    differs: false,
  },
  // Findings: pages we read as clean that a browser builds differently. The check must
  // report these, never explain them away.
  {
    name: 'div inside span inside p',
    page: '<!DOCTYPE html><p><span>a<div>b</div></span></p>',
    rules: [],
    differs: true,
  },
  {
    name: 'foster-parented div in a table',
    page: '<!DOCTYPE html><table><tr><td>a</td></tr><div>x</div></table>',
    rules: [],
    differs: true,
  },
  {
    name: 'a inside a',
    page: '<!DOCTYPE html><a href=1>x<a href=2>y</a></a>',
    rules: [],
    differs: true,
  },
  {
    name: 'heading inside heading',
    page: '<!DOCTYPE html><h1>a<h2>b</h2></h1>',
    rules: [],
    differs: true,
  },
  // Unclean pages are listed, not compared.
  { name: 'unclosed div is unclean', page: '<!DOCTYPE html><div>x', clean: false },
  { name: 'invalid UTF-8 still gives JSON', page: Buffer.from([0x3c, 0x70, 0x20, 0x74, 0x3d, 0x22, 0xff, 0xfe, 0x22, 0x3e, 0xc3, 0x28, 0x3c, 0x2f, 0x70, 0x3e]), rules: [], differs: false },
];

async function main() {
  const inspectArg = process.argv[2];
  if (!inspectArg) {
    console.error('usage: node selftest_pages.mjs NOLDA_INSPECT');
    process.exit(2);
  }
  if (!fs.existsSync(path.join(here, 'node_modules', 'parse5'))) {
    console.log('outside_parse5_selftest: SKIPPED: the npm packages of tests/outside are not ' +
      'installed; run scripts/install-deps (it runs `npm ci` there)');
    process.exit(77);
  }
  const parse5 = await import('parse5');
  const { checkOutput, comparePage } = await import('./page_compare.mjs');
  const { inspectPage } = await import('./check_pages.mjs');
  const inspect = path.resolve(inspectArg);

  let passed = 0;
  let failed = 0;
  const fail = (c, why) => {
    failed += 1;
    console.log(`FAIL ${c.name}: ${why}`);
  };
  for (const c of CASES) {
    const bytes = Buffer.isBuffer(c.page) ? c.page : Buffer.from(c.page, 'utf8');
    const run = inspectPage(inspect, '-', bytes);
    if (run.crash) {
      fail(c, `the reader failed: ${run.crash}`);
      continue;
    }
    const problems = checkOutput(bytes, run.out);
    if (problems.length) {
      fail(c, `broken output: ${problems.join('; ')}`);
      continue;
    }
    const clean = c.clean ?? true;
    if (run.out.clean !== clean) {
      fail(c, `read as ${run.out.clean ? 'clean' : 'unclean'}: ` +
        JSON.stringify(run.out.diagnostics.map((d) => d.message)));
      continue;
    }
    if (!clean) {
      passed += 1;
      console.log(`ok   ${c.name}`);
      continue;
    }
    const result = comparePage(bytes, run.out, parse5);
    const missing = c.rules.filter((r) => !result.explained.has(r));
    if (missing.length) {
      fail(c, `expected ${missing.join(', ')} to explain a difference; explained: ` +
        `${[...result.explained.keys()].join(', ') || 'nothing'}; unexplained: ` +
        `${result.differences.map((d) => d.message).join('; ') || 'none'}`);
      continue;
    }
    if (c.differs !== result.differences.length > 0) {
      fail(c, c.differs
        ? `the check found no difference (explained: ${[...result.explained.keys()].join(', ') || 'nothing'})`
        : `unexplained differences: ${result.differences.map((d) => d.message).join('; ')}`);
      continue;
    }
    passed += 1;
    console.log(`ok   ${c.name}` + (c.differs ? ` (found: ${result.differences[0].message})` : ''));
  }

  // The output checks themselves: a span past the end, a wrong name and a wrong decoded
  // value must each be caught.
  const page = Buffer.from('<!DOCTYPE html><p title="a&amp;b">x</p>', 'utf8');
  const base = inspectPage(inspect, '-', page);
  const mutations = [
    ['a span past the end of the source', (o) => { o.nodes[o.nodes.length - 1].span[1] = page.length + 1; }],
    ['an element name that is not the tag', (o) => { o.nodes.find((n) => n.kind === 'Element').name = 'q'; }],
    ['a wrongly decoded value', (o) => { o.nodes.find((n) => n.kind === 'Element' && n.attributes.length).attributes[0].value = 'a&amp;b'; }],
    ['a gap between tokens', (o) => { o.tokens.splice(1, 1); }],
    ['clean despite an error', (o) => { o.diagnostics.push({ message: 'x', line: 1, span: [0, 0], severity: 'error' }); }],
  ];
  for (const [name, mutate] of mutations) {
    const c = { name: `output check catches ${name}` };
    if (base.crash) {
      fail(c, base.crash);
      continue;
    }
    const copy = structuredClone(base.out);
    mutate(copy);
    if (checkOutput(page, copy).length === 0) fail(c, 'nothing reported');
    else {
      passed += 1;
      console.log(`ok   ${c.name}`);
    }
  }
  // The comparison itself: a page that agrees with parse5 must stop agreeing when our side
  // is changed behind its back.
  const agreeing = Buffer.from('<!DOCTYPE html><div id=a><p class=x>1</p><p>2</p></div><ul><li>3</ul>', 'utf8');
  const good = inspectPage(inspect, '-', agreeing);
  const element = (o, name, nth = 0) => o.nodes.filter((n) => n.kind === 'Element' && n.name === name)[nth];
  const changes = [
    ['an element under another parent', (o) => { element(o, 'ul').parent = element(o, 'div').index; }],
    ['a renamed attribute', (o) => { element(o, 'p').attributes[0].name = 'klass'; }],
    ['a changed attribute value', (o) => { element(o, 'div').attributes[0].value = 'b'; }],
    ['a moved attribute span', (o) => { element(o, 'div').attributes[0].span[1] -= 1; }],
    ['an end tag of ours that parse5 does not see', (o) => { const li = element(o, 'li'); li.endTag = 'Explicit'; li.endTagSpan = [li.span[1], li.span[1]]; }],
    ['an element of ours that parse5 does not make', (o) => { element(o, 'p', 1).startTag[0] += 1; }],
  ];
  for (const [name, change] of changes) {
    const c = { name: `comparison catches ${name}` };
    if (good.crash) {
      fail(c, good.crash);
      continue;
    }
    const before = comparePage(agreeing, good.out, parse5);
    if (before.differences.length) {
      fail(c, `the page does not agree to begin with: ${before.differences[0].message}`);
      continue;
    }
    const copy = structuredClone(good.out);
    change(copy);
    const after = comparePage(agreeing, copy, parse5);
    if (after.differences.length === 0) fail(c, 'nothing reported');
    else {
      passed += 1;
      console.log(`ok   ${c.name} (${after.differences[0].message})`);
    }
  }

  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(`outside_parse5_selftest: ${e.stack || e}`);
  process.exit(1);
});
