#!/usr/bin/env node
// Outside check of the stylesheet model against postcss.
//
//   node tests/outside/check_css.mjs [--verbose] NOLDA_INSPECT [CSS_DIR]
//
// Runs `NOLDA_INSPECT css FILE` on every .css file of CSS_DIR (default
// ../shared/corpus/css-real, relative to the working directory, which is the repository
// root under CTest) and
//   (a) fails when the reader crashed, printed something unreadable or broke a guarantee
//       of the model (spans inside the file, declarations inside their block, blocks in
//       order);
//   (b) fails when the read is not clean, except for the findings listed in FINDINGS;
//   (c) compares the positions of rules and declarations with the ones postcss reports:
//       for every rule, the start of its selector and its body (opening and closing
//       brace); for every declaration, the start of its name and its value span, and
//       whether it is important. postcss counts in UTF-16 code units of the decoded text;
//       its offsets are turned into byte offsets of the file first. Differences that
//       come from a deliberate rule (DIFFERENCES below) are counted, not failed.
//
// Exit status: 0 all good, 1 a crash, a broken guarantee, an unclean read or an
// unexplained difference, 77 when the npm packages are not installed (CTest reports the
// test as skipped).

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { runInspect } from './inspect_run.mjs';

const SKIP = 77;
const here = path.dirname(fileURLToPath(import.meta.url));
const MAX_LISTED = 25;

// Findings of our read that do not count against a clean read, with the reason.
const FINDINGS = [
  {
    name: 'empty custom property',
    reason: 'a custom property may be left empty (`--x: ;`, which Bootstrap uses as a ' +
      'placeholder); the model reports every declaration without a value, custom ' +
      'properties included, and postcss accepts it',
    test: (d) => /^the declaration `--[^`]*` has no value$/.test(d.message),
  },
];

// Deliberate differences between postcss and the model, each with its reason. `applies`
// gets the comparison at hand and says whether the rule explains it.
const DIFFERENCES = {
  valueTrailingSpace: 'postcss keeps the white space at the end of a custom property ' +
    'value (`--x: 1px ;` gives "1px "); the model trims every value to its last token',
  valueTrailingComment: 'postcss keeps a comment that ends a value in its raw value ' +
    '(`red /* x */`); the model trims comments around the value like white space',
  emptyValue: 'an empty value: postcss places it after the separator, the model at the end ' +
    'of the declaration, which is the same place unless trivia follows the colon',
  byteOrderMark: 'postcss drops a leading byte-order mark before parsing; the model keeps ' +
    'every byte, so offsets are shifted back by the mark',
};

function usage() {
  console.error('usage: node check_css.mjs [--verbose] NOLDA_INSPECT [CSS_DIR]');
  process.exit(2);
}


// The model's guarantees, checked on its output. Returns a list of sentences.
function guarantees(out, size) {
  const broken = [];
  const ok = (s) => Array.isArray(s) && s[0] <= s[1] && s[1] <= size;
  const inside = (a, b) => b[0] <= a[0] && a[1] <= b[1];
  let previous = -1;
  out.blocks.forEach((b, i) => {
    if (!ok(b.selector.span) || !ok(b.body.span)) broken.push(`block ${i}: span outside the file`);
    if (b.selector.span[1] > b.body.span[0]) broken.push(`block ${i}: selector after body`);
    if (b.body.span[0] <= previous) broken.push(`block ${i}: out of order`);
    previous = b.body.span[0];
    if (!b.body.text.startsWith('{')) broken.push(`block ${i}: body does not start with {`);
    b.declarations.forEach((d, k) => {
      const where = `block ${i} declaration ${k}`;
      for (const s of [d.span.span, d.name.span, d.value.span, d.statement, d.extent])
        if (!ok(s)) broken.push(`${where}: span outside the file`);
      if (d.name.span[0] !== d.span.span[0]) broken.push(`${where}: name does not start it`);
      if (!inside(d.value.span, d.span.span)) broken.push(`${where}: value outside span`);
      if (!inside(d.span.span, d.statement)) broken.push(`${where}: span outside statement`);
      if (!inside(d.statement, d.extent)) broken.push(`${where}: statement outside extent`);
      if (!inside(d.statement, b.body.span)) broken.push(`${where}: outside its block`);
    });
  });
  for (const d of out.diagnostics) {
    if (!ok(d.span)) broken.push(`diagnostic "${d.message}" outside the file`);
    if (typeof d.line !== 'number') broken.push(`diagnostic "${d.message}" has no line`);
  }
  const clean = !out.diagnostics.some((d) => d.severity === 'error');
  if (clean !== out.clean) broken.push('clean flag disagrees with the diagnostics');
  return broken;
}

// Grouping rules whose body at the top level holds rules, and keyframes: the model makes
// no block of them, only of the rules inside.
const RULE_LISTS = new Set(['media', 'supports', 'container', 'layer', 'scope',
  'starting-style', 'document', '-moz-document']);
function makesNoBlock(atrule) {
  const name = atrule.name.toLowerCase();
  if (/^(-[a-z]+-)?keyframes$/.test(name)) return true;
  return atrule.parent.type === 'root' && RULE_LISTS.has(name);
}

function compareFile(postcss, decode, bytes, out, counts) {
  const { text, byteAt } = decode(bytes);
  const bom = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  if (bom) counts.byteOrderMark = (counts.byteOrderMark ?? 0) + 1;
  let root;
  try {
    root = postcss.parse(text, { from: undefined });
  } catch (e) {
    return [`postcss could not read it: ${e.message}`];
  }
  const byte = (unit) => byteAt[Math.min(unit + bom, text.length)];
  const problems = [];
  const blocks = new Map(out.blocks.map((b) => [b.body.span[0], b]));
  const declarations = new Map();
  for (const b of out.blocks) for (const d of b.declarations) declarations.set(d.name.span[0], d);
  const seenBlocks = new Set();
  const seenDeclarations = new Set();
  const explain = (rule) => {
    counts[rule] = (counts[rule] ?? 0) + 1;
  };

  root.walk((node) => {
    const start = node.source.start.offset;
    if (node.type === 'rule' || (node.type === 'atrule' && node.nodes)) {
      let brace;
      if (node.type === 'rule') {
        const selector = node.raws.selector ? node.raws.selector.raw : node.selector;
        brace = start + selector.length + node.raws.between.length;
      } else {
        const params = node.raws.params ? node.raws.params.raw : node.params;
        brace = start + 1 + node.name.length + (node.raws.afterName ?? '').length +
          params.length + node.raws.between.length;
      }
      const where = `${node.type} at byte ${byte(start)}`;
      const block = blocks.get(byte(brace));
      if (node.type === 'atrule' && makesNoBlock(node)) {
        if (block) problems.push(`${where}: a block where postcss has a rule list`);
        return;
      }
      if (!block) {
        problems.push(`${where}: no block with its body at byte ${byte(brace)}`);
        return;
      }
      seenBlocks.add(block);
      if (block.selector.span[0] !== byte(start) && !(block.selector.span[0] === block.selector.span[1]))
        problems.push(`${where}: selector starts at ${block.selector.span[0]}`);
      const end = byte(node.source.end.offset);
      if (block.body.span[1] !== end) problems.push(`${where}: body ends at ${block.body.span[1]}, postcss ${end}`);
    } else if (node.type === 'decl') {
      const where = `declaration ${node.prop} at byte ${byte(start)}`;
      const d = declarations.get(byte(start));
      if (!d) {
        problems.push(`${where}: not a declaration of the model`);
        return;
      }
      seenDeclarations.add(d);
      const raw = node.raws.value ? node.raws.value.raw : node.value;
      const valueStart = start + node.prop.length + node.raws.between.length;
      let valueEnd = valueStart + raw.length;
      if (raw === '' || /^\s*$/.test(raw)) {
        if (d.value.span[0] !== d.value.span[1]) problems.push(`${where}: postcss has no value, the model ${d.value.text}`);
        else explain('emptyValue');
      } else {
        // Trim what the model leaves out of a value: trailing white space and comments.
        let trimmed = raw;
        for (;;) {
          const before = trimmed;
          const spaces = trimmed.replace(/\s+$/, '');
          if (spaces !== trimmed) {
            trimmed = spaces;
            explain('valueTrailingSpace');
          }
          const comment = trimmed.replace(/\/\*(?:(?!\*\/)[\s\S])*\*\/$/, '');
          if (comment !== trimmed) {
            trimmed = comment;
            explain('valueTrailingComment');
          }
          if (trimmed === before) break;
        }
        valueEnd = valueStart + trimmed.length;
        if (d.value.span[0] !== byte(valueStart) || d.value.span[1] !== byte(valueEnd)) {
          problems.push(`${where}: value ${JSON.stringify(d.value.span)} "${d.value.text}", ` +
            `postcss [${byte(valueStart)},${byte(valueEnd)}] "${trimmed}"`);
        }
      }
      const important = d.important !== null;
      if (important !== Boolean(node.important))
        problems.push(`${where}: important ${important}, postcss ${Boolean(node.important)}`);
    }
  });
  out.blocks.forEach((b) => {
    if (!seenBlocks.has(b)) problems.push(`block at byte ${b.body.span[0]} ("${b.selector.text}") has no postcss rule`);
    for (const d of b.declarations)
      if (!seenDeclarations.has(d)) problems.push(`declaration at byte ${d.span.span[0]} has no postcss declaration`);
  });
  return problems;
}

async function main() {
  const args = process.argv.slice(2);
  const verbose = args.includes('--verbose');
  const [inspectArg, dirArg] = args.filter((a) => a !== '--verbose');
  if (!inspectArg) usage();
  if (!fs.existsSync(path.join(here, 'node_modules', 'postcss'))) {
    console.log('outside_postcss: SKIPPED: the npm packages of tests/outside are not installed; ' +
      'run scripts/install-deps (it runs `npm ci` there)');
    process.exit(SKIP);
  }
  const postcss = (await import('postcss')).default;
  const { decodeWithOffsets } = await import('./source_text.mjs');
  const inspect = path.resolve(inspectArg);
  const dir = dirArg ?? path.join('..', 'shared', 'corpus', 'css-real');
  if (!fs.existsSync(dir)) {
    console.error(`outside_postcss: no stylesheet folder ${dir} (run from the repository root)`);
    process.exit(1);
  }
  const files = fs.readdirSync(dir).filter((f) => f.endsWith('.css')).sort();
  let failed = false;
  const counts = {};
  for (const name of files) {
    const file = path.join(dir, name);
    const bytes = fs.readFileSync(file);
    const run = runInspect(inspect, 'css', file);
    if (run.crash) {
      console.log(`FAIL ${name}: ${run.crash}`);
      failed = true;
      continue;
    }
    const out = run.out;
    const problems = guarantees(out, bytes.length);
    for (const d of out.diagnostics) {
      if (d.severity !== 'error') continue;
      const excused = FINDINGS.find((f) => f.test(d));
      if (excused) {
        counts[`finding: ${excused.name}`] = (counts[`finding: ${excused.name}`] ?? 0) + 1;
      } else {
        problems.push(`unclean read: line ${d.line}: ${d.message}`);
      }
    }
    problems.push(...compareFile(postcss, decodeWithOffsets, bytes, out, counts));
    const declarations = out.blocks.reduce((n, b) => n + b.declarations.length, 0);
    if (problems.length) {
      failed = true;
      console.log(`FAIL ${name}: ${problems.length} problem(s)`);
      for (const p of problems.slice(0, MAX_LISTED)) console.log(`    ${p}`);
      if (problems.length > MAX_LISTED) console.log(`    ... and ${problems.length - MAX_LISTED} more`);
    } else {
      console.log(`ok   ${name}: ${out.blocks.length} blocks, ${declarations} declarations`);
    }
  }
  const explained = Object.entries(counts);
  if (explained.length) {
    console.log('deliberate differences and excused findings:');
    for (const [rule, n] of explained) {
      const reason = DIFFERENCES[rule] ?? FINDINGS.find((f) => `finding: ${f.name}` === rule)?.reason;
      console.log(`  ${rule}: ${n}${verbose && reason ? ` - ${reason}` : ''}`);
    }
  }
  process.exit(failed ? 1 : 0);
}

main();
