// Compares what `nolda-inspect page` reads from a page with what parse5, an independent
// HTML parser that follows the browser algorithm, builds from the same bytes.
//
// Our page reader is deliberately simpler than a browser parser, so some differences are
// expected. Each one is listed in RULES below with the reason it exists; a difference
// that no rule explains is a finding. Elements are matched by the byte offset of their
// start tag, which both sides report, so one misplaced element yields one difference
// instead of a cascade.
//
// Two kinds of result come back:
//   problems    the reader broke an invariant of its own output (a span outside the
//               source, a name that is not the text it points at, a crash). Always fatal.
//   differences elements, attributes or structure that disagree with parse5 and that no
//               rule explains. Fatal for clean pages.
//   explained   per rule, every difference that the rule accounted for.

import { Lines, decodeEightReferences, decodeWithOffsets, sliceText } from './source_text.mjs';

const HTML_NS = 'http://www.w3.org/1999/xhtml';

// The deliberate differences between our reader and a browser parser, with the reason for
// each. The key is what the summary prints.
export const RULES = {
  'implied-wrapper':
    'parse5 inserts html, head, body, tbody and colgroup elements that the page does not ' +
    'write; we only make elements of tags that are written. parse5 elements without a ' +
    'source location of their own are passed over and their children counted as children ' +
    'of the nearest written ancestor.',
  'wrapper-tag-ignored':
    'when content comes before the page\'s own <html>, <head> or <body> tag, parse5 has ' +
    'already implied that element and ignores the tag; we make an element of the tag as ' +
    'written. Such an element of ours is passed over like an implied one.',
  'self-closing-slash':
    'we honour "/>" on every element (a self-closed element is empty); parse5 ignores the ' +
    'slash on HTML elements that are not void. parse5 is given the page with the end tag ' +
    'that the slash means to us written right after the start tag.',
  'foreign-name-case':
    'parse5 restores the mixed case of SVG and MathML element and attribute names ' +
    '(viewBox, linearGradient) and splits prefixed attributes (xlink:href) into prefix and ' +
    'name; we keep every name lowercased as written. Names are compared lowercased and ' +
    'with the prefix put back.',
  'image-renamed':
    'parse5 renames an HTML <image> start tag to img, as browsers do; we keep the name ' +
    'as written.',
  'character-references':
    'we decode only the eight named references amp, lt, gt, quot, apos, nbsp, ndash, mdash ' +
    'and numeric ones, always with their ";"; parse5 knows the whole HTML table and ' +
    'references without ";". Where an attribute value holds "&" and the two decodings ' +
    'differ, the value is checked against our own decoding rules instead.',
  'attribute-line-ends':
    'parse5 turns CR LF and lone CR into LF inside attribute values; we keep values raw.',
  'raw-text-elements':
    'only script, style, textarea and title hold raw text for us; parse5 also reads the ' +
    'content of iframe, noembed, noframes, xmp and plaintext as text, and reads script, ' +
    'style and title inside SVG and MathML as markup. Elements that only one side sees ' +
    'inside such an element are passed over.',
  'template-content':
    'parse5 puts the children of a <template> into a separate content fragment; we keep ' +
    'them as its children. The fragment\'s children are compared as the template\'s.',
  'head-ended-early':
    'parse5 ends head at the first text or element that may not stand in head, implies ' +
    'body there and then ignores the page\'s </head> and <body> tags; our head stays open ' +
    'until </head> or <body>.',
  'content-after-body':
    'parse5 moves elements written after </body> or </html> into body, and elements such ' +
    'as link, meta, script and style written between </head> and <body> back into head; ' +
    'we keep every element where it is written.',
  'innermost-implied-close':
    'a start tag implicitly closes only the innermost open element for us (the optional ' +
    'end-tag rules, tested against the innermost element and stopping at the first one ' +
    'that stays open); parse5 also closes an li, dd, dt or p further out when the start ' +
    'tag would close it, even through other open elements.',
  'quirks-p-table':
    'in quirks mode (no doctype) parse5 does not close an open p at a <table> start tag; ' +
    'we always do.',
};

// Elements whose content parse5 reads as text when they are HTML elements (scripting is
// turned off, so noscript is read as markup by both sides).
const P5_RAW_HTML = new Set(['iframe', 'noembed', 'noframes', 'xmp', 'plaintext']);
// Elements whose content we read as raw text, whatever the namespace.
const OUR_RAW = new Set(['script', 'style', 'textarea', 'title']);
const INTEGRATION_POINTS = new Set([
  'foreignobject', 'desc', 'title', 'annotation-xml', 'mi', 'mo', 'mn', 'ms', 'mtext',
]);
const WRAPPERS = new Set(['html', 'head', 'body']);
const VOID = new Set([
  'area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source',
  'track', 'wbr',
]);

// Our implied-close table: the open element's name, then the start tags that close it.
const P_CLOSERS = [
  'address', 'article', 'aside', 'blockquote', 'details', 'div', 'dl', 'fieldset',
  'figcaption', 'figure', 'footer', 'form', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'header',
  'hgroup', 'hr', 'main', 'menu', 'nav', 'ol', 'p', 'pre', 'section', 'table', 'ul',
];
const CLOSED_BY = new Map([
  ['p', P_CLOSERS],
  ['li', ['li']],
  ['dt', ['dt', 'dd']],
  ['dd', ['dt', 'dd']],
  ['rt', ['rt', 'rp']],
  ['rp', ['rt', 'rp']],
  ['td', ['td', 'th', 'tr', 'tbody', 'thead', 'tfoot']],
  ['th', ['td', 'th', 'tr', 'tbody', 'thead', 'tfoot']],
  ['tr', ['tr', 'tbody', 'thead', 'tfoot']],
  ['thead', ['tbody', 'thead', 'tfoot']],
  ['tbody', ['tbody', 'thead', 'tfoot']],
  ['tfoot', ['tbody', 'thead', 'tfoot']],
  ['head', ['body']],
  ['option', ['option', 'optgroup']],
  ['optgroup', ['optgroup']],
  ['caption', ['tr', 'tbody', 'thead', 'tfoot', 'caption', 'colgroup']],
  ['colgroup', ['tr', 'tbody', 'thead', 'tfoot', 'caption', 'colgroup']],
]);
function closedByStartTag(open, name) {
  const list = CLOSED_BY.get(open);
  return list !== undefined && list.includes(name);
}

const KINDS = new Set(['Root', 'Element', 'Text', 'RawText', 'Comment', 'Doctype', 'Bom']);
const END_TAGS = new Set(['Explicit', 'SelfClosed', 'Void', 'Implied', 'NotApplicable']);
const TOKEN_KINDS = new Set([
  'Bom', 'Doctype', 'Comment', 'StartTagOpen', 'EndTagOpen', 'TagName', 'TagSpace',
  'AttributeName', 'Equals', 'Quote', 'AttributeValue', 'SelfClosingSlash', 'TagClose',
  'Text', 'RawText',
]);

function isSpan(s) {
  return Array.isArray(s) && s.length === 2 && Number.isInteger(s[0]) && Number.isInteger(s[1]);
}

// (a) Invariants of the inspect output itself. Returns a list of problem strings.
export function checkOutput(bytes, out) {
  const problems = [];
  const size = bytes.length;
  const lines = new Lines(bytes);
  const bad = (what) => {
    if (problems.length < 50) problems.push(what);
  };
  const inside = (s, what) => {
    if (!isSpan(s)) {
      bad(`${what}: not a span: ${JSON.stringify(s)}`);
      return false;
    }
    if (!(s[0] <= s[1] && s[1] <= size && s[0] >= 0)) {
      bad(`${what}: span [${s[0]}, ${s[1]}] is not inside the ${size}-byte source`);
      return false;
    }
    return true;
  };
  for (const key of ['tokens', 'nodes', 'diagnostics']) {
    if (!Array.isArray(out[key])) bad(`"${key}" is missing or not a list`);
  }
  for (const key of ['crlf', 'bom', 'clean']) {
    if (typeof out[key] !== 'boolean') bad(`"${key}" is missing or not a boolean`);
  }
  if (problems.length) return problems;

  // Tokens follow each other without gaps or overlaps and cover the whole source.
  let at = 0;
  for (const [i, t] of out.tokens.entries()) {
    if (!TOKEN_KINDS.has(t.kind)) bad(`token ${i}: unknown kind ${JSON.stringify(t.kind)}`);
    if (!inside(t.span, `token ${i} (${t.kind})`)) continue;
    if (t.span[0] !== at) bad(`token ${i} (${t.kind}) starts at ${t.span[0]}, the previous ends at ${at}`);
    if (t.span[0] === t.span[1]) bad(`token ${i} (${t.kind}) at ${lines.where(t.span[0])} is empty`);
    at = t.span[1];
  }
  if (at !== size) bad(`the tokens end at byte ${at}, the source at ${size}`);

  const nodes = out.nodes;
  if (nodes.length === 0 || nodes[0].kind !== 'Root') bad('node 0 is not the document node');
  else if (!isSpan(nodes[0].span) || nodes[0].span[0] !== 0 || nodes[0].span[1] !== size)
    bad(`the document node's span is ${JSON.stringify(nodes[0].span)}, not [0, ${size}]`);
  for (const [i, n] of nodes.entries()) {
    const label = `node ${i} (${n.kind}${n.name ? ' ' + n.name : ''})`;
    if (n.index !== i) bad(`${label}: index ${n.index}`);
    if (!KINDS.has(n.kind)) bad(`${label}: unknown kind`);
    if (!END_TAGS.has(n.endTag)) bad(`${label}: unknown end tag ${JSON.stringify(n.endTag)}`);
    const spanOk = inside(n.span, `${label} span`);
    const startOk = inside(n.startTag, `${label} startTag`);
    if (i > 0) {
      if (!Number.isInteger(n.parent) || n.parent < 0 || n.parent >= i)
        bad(`${label}: parent ${n.parent} does not come before it`);
      else if (nodes[n.parent].kind !== 'Element' && nodes[n.parent].kind !== 'Root')
        bad(`${label}: parent ${n.parent} is a ${nodes[n.parent].kind}`);
      else if (spanOk && isSpan(nodes[n.parent].span)) {
        const ps = nodes[n.parent].span;
        if (n.span[0] < ps[0] || n.span[1] > ps[1])
          bad(`${label} at ${lines.where(n.span[0])}: span ${JSON.stringify(n.span)} leaves its parent's ${JSON.stringify(ps)}`);
      }
    } else if (n.parent !== undefined) {
      bad('the document node has a parent');
    }
    if (i > 1 && spanOk && isSpan(nodes[i - 1].startTag) && n.startTag[0] < nodes[i - 1].startTag[0])
      bad(`${label} at ${lines.where(n.startTag[0])}: nodes are not in source order`);
    if (n.kind === 'Element') {
      if (typeof n.name !== 'string' || n.name.length === 0) bad(`${label}: no name`);
      if (spanOk && startOk && (n.startTag[0] !== n.span[0] || n.startTag[1] > n.span[1]))
        bad(`${label} at ${lines.where(n.span[0])}: start tag ${JSON.stringify(n.startTag)} not at the start of ${JSON.stringify(n.span)}`);
      if (startOk) {
        // The name is the tag's own text, lowercased.
        const written = sliceText(bytes, n.startTag[0] + 1, Math.min(n.startTag[1], n.startTag[0] + 1 + Buffer.byteLength(n.name || '')));
        if (written.toLowerCase() !== n.name)
          bad(`${label} at ${lines.where(n.span[0])}: name ${JSON.stringify(n.name)} but the tag reads ${JSON.stringify(written)}`);
      }
      if (n.endTag === 'Explicit') {
        if (inside(n.endTagSpan, `${label} endTagSpan`) && spanOk) {
          if (n.endTagSpan[1] !== n.span[1] || n.endTagSpan[0] < n.startTag[1])
            bad(`${label} at ${lines.where(n.span[0])}: end tag ${JSON.stringify(n.endTagSpan)} is not at the end of ${JSON.stringify(n.span)}`);
          const text = sliceText(bytes, n.endTagSpan[0], n.endTagSpan[1]).toLowerCase();
          if (!text.startsWith('</' + n.name))
            bad(`${label} at ${lines.where(n.span[0])}: its end tag reads ${JSON.stringify(text)}`);
        }
      } else if (n.endTagSpan !== undefined) {
        bad(`${label}: endTagSpan on a ${n.endTag} element`);
      }
      if (n.endTag === 'NotApplicable') bad(`${label}: an element ends NotApplicable`);
      if (!Array.isArray(n.attributes)) {
        bad(`${label}: no attribute list`);
        continue;
      }
      for (const [k, a] of n.attributes.entries()) {
        const al = `${label} attribute ${k} (${a.name})`;
        const nameOk = inside(a.nameSpan, `${al} nameSpan`);
        const whole = inside(a.span, `${al} span`);
        if (nameOk) {
          const written = sliceText(bytes, a.nameSpan[0], a.nameSpan[1]);
          if (written.toLowerCase() !== a.name) bad(`${al}: name span reads ${JSON.stringify(written)}`);
        }
        if (nameOk && whole && (a.span[0] !== a.nameSpan[0] || a.span[1] < a.nameSpan[1]))
          bad(`${al}: span ${JSON.stringify(a.span)} does not start with its name ${JSON.stringify(a.nameSpan)}`);
        if (whole && startOk && (a.span[0] < n.startTag[0] || a.span[1] > n.startTag[1]))
          bad(`${al}: span ${JSON.stringify(a.span)} leaves the start tag ${JSON.stringify(n.startTag)}`);
        if (a.quote !== null && a.quote !== 'double' && a.quote !== 'single')
          bad(`${al}: quote ${JSON.stringify(a.quote)}`);
        if (a.valueSpan === null) {
          if (a.raw !== null || a.value !== null) bad(`${al}: a value without a value span`);
        } else if (inside(a.valueSpan, `${al} valueSpan`)) {
          if (whole && (a.valueSpan[0] < a.span[0] || a.valueSpan[1] > a.span[1]))
            bad(`${al}: value span ${JSON.stringify(a.valueSpan)} leaves the attribute ${JSON.stringify(a.span)}`);
          const raw = sliceText(bytes, a.valueSpan[0], a.valueSpan[1]);
          if (a.raw !== raw) bad(`${al}: raw ${JSON.stringify(a.raw)} but the value span reads ${JSON.stringify(raw)}`);
          else if (a.value !== decodeEightReferences(raw))
            bad(`${al}: decoded ${JSON.stringify(a.value)}, the reference rules give ${JSON.stringify(decodeEightReferences(raw))}`);
          if (a.quote !== null) {
            const q = a.quote === 'double' ? '"' : "'";
            if (a.valueSpan[0] === 0 || String.fromCharCode(bytes[a.valueSpan[0] - 1]) !== q)
              bad(`${al}: quoted ${a.quote} but no such quote before the value`);
          }
        }
      }
    } else if (n.attributes !== undefined && n.attributes.length > 0) {
      bad(`${label}: attributes on a non-element`);
    }
  }
  if (!Number.isInteger(out.contentRoot) || out.contentRoot < 0 || out.contentRoot >= nodes.length)
    bad(`contentRoot ${out.contentRoot} is not a node`);
  for (const [i, d] of out.diagnostics.entries()) {
    inside(d.span, `diagnostic ${i} (${d.message})`);
    if (typeof d.message !== 'string' || d.message === '') bad(`diagnostic ${i}: no message`);
    if (!Number.isInteger(d.line) || d.line < 1) bad(`diagnostic ${i}: line ${d.line}`);
    else if (isSpan(d.span) && d.span[0] <= size && d.line !== lines.at(d.span[0]).line)
      bad(`diagnostic ${i} (${d.message}): line ${d.line}, but its span starts on line ${lines.at(d.span[0]).line}`);
    if (d.severity !== 'error' && d.severity !== 'warning') bad(`diagnostic ${i}: severity ${d.severity}`);
  }
  const errors = out.diagnostics.filter((d) => d.severity === 'error').length;
  if (out.clean !== (errors === 0)) bad(`clean is ${out.clean} with ${errors} error diagnostics`);
  return problems;
}

// Our elements, keyed by the byte offset of their start tag.
function ourElements(out) {
  const nodes = out.nodes;
  const byStart = new Map();
  const elements = [];
  for (const n of nodes) {
    if (n.kind !== 'Element') continue;
    const e = {
      index: n.index,
      name: n.name,
      start: n.startTag[0],
      node: n,
      parentIndex: n.parent,
      skippedBy: null, // the raw-text element of parse5's that hides this one
      transparent: false,
    };
    elements.push(e);
    byStart.set(e.start, e);
  }
  return { byStart, elements, nodes };
}

// The page text handed to parse5: the page with `</name>` written after every start tag
// that we read as self-closed (outside SVG and MathML, where parse5 honours the slash
// itself, and not for raw-text elements, whose content both sides read alike).
// Returns { text, byteAt, inserted } where inserted[i] tells that code unit i was added.
function textForParse5(bytes, ours) {
  const decoded = decodeWithOffsets(bytes);
  const insertAt = new Map(); // byte offset -> text to insert there
  const selfClosed = []; // [start offset, name] of each element given an end tag
  // Inside svg or math, unless an HTML integration point (foreignObject, desc, ...) comes
  // first on the way up.
  const inForeign = (n) => {
    for (let p = n.parent; p !== undefined && p > 0; p = ours.nodes[p].parent) {
      const name = ours.nodes[p].name;
      if (INTEGRATION_POINTS.has(name)) return false;
      if (name === 'svg' || name === 'math') return true;
    }
    return false;
  };
  for (const e of ours.elements) {
    const n = e.node;
    if (n.endTag !== 'SelfClosed' || VOID.has(n.name) || OUR_RAW.has(n.name)) continue;
    if (n.name === 'svg' || n.name === 'math' || inForeign(n)) continue;
    insertAt.set(n.startTag[1], (insertAt.get(n.startTag[1]) ?? '') + `</${n.name}>`);
    selfClosed.push([n.startTag[0], n.name]);
  }
  if (insertAt.size === 0) {
    return { ...decoded, inserted: null, selfClosed };
  }
  const parts = [];
  const byteParts = [];
  const insertedParts = [];
  let from = 0;
  const offsets = [...insertAt.keys()].sort((a, b) => a - b);
  // Code unit index of each insertion byte offset (a start tag ends with ">", always at a
  // character boundary).
  let unit = 0;
  for (const off of offsets) {
    while (unit < decoded.text.length && decoded.byteAt[unit] < off) unit++;
    parts.push(decoded.text.slice(from, unit));
    byteParts.push(decoded.byteAt.subarray(from, unit));
    insertedParts.push(new Uint8Array(unit - from));
    const add = insertAt.get(off);
    parts.push(add);
    byteParts.push(new Uint32Array(add.length).fill(off));
    insertedParts.push(new Uint8Array(add.length).fill(1));
    from = unit;
  }
  parts.push(decoded.text.slice(from));
  byteParts.push(decoded.byteAt.subarray(from));
  insertedParts.push(new Uint8Array(decoded.text.length - from + 1));
  const text = parts.join('');
  const byteAt = new Uint32Array(text.length + 1);
  const inserted = new Uint8Array(text.length + 1);
  let k = 0;
  for (let p = 0; p < byteParts.length; p++) {
    byteAt.set(byteParts[p], k);
    inserted.set(insertedParts[p], k);
    k += byteParts[p].length;
  }
  return { text, byteAt, inserted, selfClosed };
}

function p5AttrName(a) {
  return (a.prefix ? `${a.prefix}:${a.name}` : a.name).toLowerCase();
}

// Walks parse5's tree and gives its located elements keyed by the byte offset of their
// start tags, each with the key of its nearest located ancestor.
function parse5Elements(doc, mapped, explain, report) {
  const byStart = new Map();
  const impliedNames = new Set();
  const childOrder = new Map(); // parent key -> [child start, ...] as parse5 ordered them
  const toByte = (unit) => mapped.byteAt[unit];
  const isInserted = (unit) => mapped.inserted !== null && mapped.inserted[unit] === 1;

  const walk = (node, parentKey, hiddenBy) => {
    const children = node.content ? node.content.childNodes : node.childNodes || [];
    if (node.content && children.some((c) => c.tagName)) {
      explain('template-content', toByte(node.sourceCodeLocation?.startOffset ?? 0), '<template> content');
    }
    for (const child of children) {
      if (!child.tagName) continue;
      const loc = child.sourceCodeLocation;
      if (!loc || !loc.startTag) {
        impliedNames.add(child.tagName);
        explain('implied-wrapper', null, `<${child.tagName}> implied by parse5`);
        walk(child, parentKey, hiddenBy);
        continue;
      }
      const start = toByte(loc.startTag.startOffset);
      const foreign = child.namespaceURI !== HTML_NS;
      const name = foreign ? child.tagName.toLowerCase() : child.tagName;
      if (isInserted(loc.startTag.startOffset)) {
        report(start, `parse5 made a <${name}> element of an end tag added for a self-closed element`);
        walk(child, parentKey, hiddenBy);
        continue;
      }
      if (byStart.has(start)) {
        // The same start tag a second time: parse5 reopened a formatting element that an
        // implied close had cut short ("reconstructing the active formatting elements").
        report(start, `parse5 reopened <${name}> (written at this start tag) a second time, ` +
          `inside ${node.tagName ? '<' + node.tagName + '>' : 'the document'}; a browser ` +
          'repairs misnested markup here', 'reopened');
        walk(child, start, hiddenBy);
        continue;
      }
      const e = {
        start,
        name,
        writtenName: child.tagName,
        foreign,
        parentKey,
        attrs: child.attrs,
        attrLocs: loc.startTag.attrs || {},
        startTag: [start, toByte(loc.startTag.endOffset)],
        endTag: loc.endTag && !isInserted(loc.endTag.startOffset)
          ? [toByte(loc.endTag.startOffset), toByte(loc.endTag.endOffset)]
          : null,
        hiddenBy,
      };
      byStart.set(start, e);
      if (!childOrder.has(parentKey)) childOrder.set(parentKey, []);
      childOrder.get(parentKey).push(start);
      // parse5 reads the content of these as markup where we read raw text.
      const hides = foreign && OUR_RAW.has(name) ? e : hiddenBy;
      walk(child, start, hides);
    }
  };
  walk(doc, null, null);
  return { byStart, impliedNames, childOrder };
}

// Compares one clean page. `parse5` is the imported module. Returns
// { differences: [{offset, message, kind}], explained: Map(rule -> [{offset, detail}]),
// compared (elements matched on both sides), attributesCompared, mode (parse5's document
// mode) }.
export function comparePage(bytes, out, parse5) {
  const lines = new Lines(bytes);
  const differences = [];
  // rule -> [{offset, detail}], offset null when the difference has no place of its own
  const explained = new Map();
  const explain = (rule, offset, detail) => {
    if (!explained.has(rule)) explained.set(rule, []);
    explained.get(rule).push({ offset, detail });
  };
  const report = (offset, message, kind = 'difference') => differences.push({ offset, message, kind });

  const ours = ourElements(out);
  const mapped = textForParse5(bytes, ours);
  for (const [offset, name] of mapped.selfClosed) explain('self-closing-slash', offset, `<${name}/>`);
  const doc = parse5.parse(mapped.text, { sourceCodeLocationInfo: true, scriptingEnabled: false });
  const theirs = parse5Elements(doc, mapped, explain, report);

  // Ours hidden inside an element that parse5 reads as text.
  for (const e of ours.elements) {
    for (let p = e.node.parent; p !== undefined && p > 0; p = ours.nodes[p].parent) {
      const anc = ours.nodes[p];
      const t = theirs.byStart.get(anc.startTag[0]);
      if (P5_RAW_HTML.has(anc.name) && t && !t.foreign) {
        e.skippedBy = anc;
        break;
      }
    }
  }
  // Our html/head/body whose tag parse5 ignored because it had implied that element.
  for (const e of ours.elements) {
    if (WRAPPERS.has(e.name) && !theirs.byStart.has(e.start) && theirs.impliedNames.has(e.name)) {
      e.transparent = true;
      explain('wrapper-tag-ignored', e.start, `<${e.name}>`);
    }
  }
  const ourParentKey = (e) => {
    for (let p = e.node.parent; p !== undefined && p > 0; p = ours.nodes[p].parent) {
      const anc = ours.byStart.get(ours.nodes[p].startTag[0]);
      if (!anc.transparent) return anc.start;
    }
    return null;
  };
  const describe = (key, byStart) => {
    if (key === null) return 'the document';
    const e = byStart.get(key);
    return `<${e ? e.name : '?'}> at ${lines.where(key)}`;
  };

  // parse5 ended a written head early (see 'head-ended-early'): the head it has is
  // located, has no end tag of its own, and the body that follows is implied.
  const theirHead = [...theirs.byStart.values()].find((t) => t.name === 'head' && !t.foreign);
  const headEndedEarly = theirHead !== undefined && theirHead.endTag === null &&
    theirs.impliedNames.has('body');

  let compared = 0;
  let attributesCompared = 0;
  for (const e of ours.elements) {
    if (e.transparent) continue;
    const t = theirs.byStart.get(e.start);
    if (e.skippedBy) {
      explain('raw-text-elements', e.start, `<${e.name}> inside <${e.skippedBy.name}>, text to parse5`);
      continue;
    }
    if (!t) {
      report(e.start, `we read a <${e.name}> element here; parse5 made no element of this tag`);
      continue;
    }
    if (t.hiddenBy) {
      report(e.start, `<${e.name}> is inside <${t.hiddenBy.name}>, whose content we read as text`);
      continue;
    }
    compared += 1;
    compareElement(e, t);
  }
  for (const t of theirs.byStart.values()) {
    if (ours.byStart.has(t.start)) continue;
    if (t.hiddenBy) {
      explain('raw-text-elements', t.start, `<${t.name}> inside foreign <${t.hiddenBy.name}>, raw text to us`);
      continue;
    }
    report(t.start, `parse5 made a <${t.name}> element here; we did not`);
  }
  // parse5 keeps children in the order in which it inserted them; anything out of source
  // order was moved (foster parenting of misplaced table content, adoption repairs).
  for (const [parentKey, starts] of theirs.childOrder) {
    for (let i = 1; i < starts.length; i++) {
      if (starts[i] < starts[i - 1]) {
        const moved = theirs.byStart.get(starts[i - 1]);
        report(moved.start, `parse5 moved <${moved.name}> in front of ` +
          `<${theirs.byStart.get(starts[i]).name}> at ${lines.where(starts[i])}, inside ` +
          `${describe(parentKey, theirs.byStart)} (foster parenting or another repair)`);
      }
    }
  }
  differences.sort((a, b) => a.offset - b.offset);
  return { differences, explained, compared, attributesCompared, mode: doc.mode };

  function compareElement(e, t) {
    const n = e.node;
    if (t.name !== e.name) {
      if (e.name === 'image' && t.name === 'img' && !t.foreign) explain('image-renamed', e.start, '<image>');
      else report(e.start, `we name the element <${e.name}>, parse5 <${t.name}>`);
    } else if (t.foreign && t.writtenName !== t.name) {
      explain('foreign-name-case', e.start, `<${t.writtenName}>`);
    }
    compareAttributes(e, t);
    compareEnd(e, t);
    compareParent(e, t);
  }

  function compareAttributes(e, t) {
    const ourAttrs = e.node.attributes;
    const names = ourAttrs.map((a) => a.name);
    const theirNames = t.attrs.map(p5AttrName);
    if (names.join('\u0000') !== theirNames.join('\u0000')) {
      report(e.start, `<${e.name}> attributes: we read [${names.join(', ')}], parse5 [${theirNames.join(', ')}]`);
      return;
    }
    for (const [k, a] of ourAttrs.entries()) {
      const their = t.attrs[k];
      attributesCompared += 1;
      if (t.foreign && (their.prefix || their.name !== their.name.toLowerCase())) {
        explain('foreign-name-case', a.span[0], `attribute ${their.prefix ? their.prefix + ':' : ''}${their.name}`);
      }
      const loc = t.attrLocs[a.name];
      if (loc) {
        const span = [mapped.byteAt[loc.startOffset], mapped.byteAt[loc.endOffset]];
        if (span[0] !== a.span[0] || span[1] !== a.span[1]) {
          report(a.span[0], `<${e.name}> attribute ${a.name}: we span [${a.span}], parse5 [${span}]`);
        }
      }
      const ourValue = a.value ?? '';
      if (ourValue === their.value) continue;
      const raw = a.raw ?? '';
      const lineEnds = ourValue.replace(/\r\n?/g, '\n');
      if (lineEnds === their.value) {
        explain('attribute-line-ends', a.span[0], `<${e.name}> attribute ${a.name}`);
        continue;
      }
      if (raw.includes('&')) {
        // Checked against our own rules in checkOutput; here only the difference is noted.
        explain('character-references', a.span[0],
          `<${e.name}> ${a.name}: we read ${JSON.stringify(ourValue)}, parse5 ${JSON.stringify(their.value)}`);
        continue;
      }
      report(a.span[0], `<${e.name}> attribute ${a.name}: we read ${JSON.stringify(ourValue)}, parse5 ${JSON.stringify(their.value)}`);
    }
  }

  function compareEnd(e, t) {
    const n = e.node;
    if (n.endTag === 'Explicit') {
      if (!t.endTag && e.name === 'head' && headEndedEarly) {
        explain('head-ended-early', n.endTagSpan[0], '</head> ignored by parse5');
      } else if (!t.endTag) {
        report(n.endTagSpan[0], `we close <${e.name}> (from ${lines.where(e.start)}) with this end tag; parse5 does not`);
      } else if (t.endTag[0] !== n.endTagSpan[0] || t.endTag[1] !== n.endTagSpan[1]) {
        report(n.endTagSpan[0], `we close <${e.name}> (from ${lines.where(e.start)}) with this end tag; parse5 with the one at ${lines.where(t.endTag[0])}`);
      }
    } else if (t.endTag) {
      report(t.endTag[0], `parse5 closes <${e.name}> (from ${lines.where(e.start)}) with this end tag; we end it ${n.endTag}`);
    }
  }

  function compareParent(e, t) {
    const ourKey = ourParentKey(e);
    const theirKey = t.parentKey;
    if (ourKey === theirKey) return;
    const rule = explainParent(e, ourKey, theirKey);
    if (rule) {
      explain(rule, e.start, `<${e.name}>: we put it in ${describe(ourKey, ours.byStart)}, ` +
        `parse5 in ${describe(theirKey, theirs.byStart)}`);
      return;
    }
    report(e.start, `<${e.name}>: we put it in ${describe(ourKey, ours.byStart)}, parse5 in ${describe(theirKey, theirs.byStart)}`);
  }

  // Which rule accounts for `e` having parent `ourKey` for us and `theirKey` for parse5,
  // or null.
  function explainParent(e, ourKey, theirKey) {
    const ourAnc = ours.byStart; // keys are start offsets
    // parse5 moved an element written after </body> or </html> into body, or one written
    // after </head> back into head.
    if (theirKey !== null) {
      const target = ourAnc.get(theirKey);
      if (target && (target.name === 'body' || target.name === 'head') && target.node.span[1] <= e.start) {
        return 'content-after-body';
      }
    }
    // parse5 ended head before this element and put it in the implied body.
    if (headEndedEarly && ourKey === theirHead.start && theirKey === theirHead.parentKey) {
      return 'head-ended-early';
    }
    // parse5 closed an element further out that this start tag closes for us only when it
    // is the innermost open element.
    const chain = []; // our ancestors from the parent outwards, up to theirKey
    let found = theirKey === null;
    for (let p = e.node.parent; p !== undefined && p > 0; p = ours.nodes[p].parent) {
      const anc = ourAnc.get(ours.nodes[p].startTag[0]);
      if (anc.transparent) continue;
      if (anc.start === theirKey) {
        found = true;
        break;
      }
      chain.push(anc);
    }
    if (found && chain.length > 0) {
      // The outermost element parse5 closed is the last in the chain; its parent is theirKey.
      const outer = chain[chain.length - 1];
      if (chain.length > 1 && closedByStartTag(outer.name, e.name)) return 'innermost-implied-close';
    }
    // We closed a p at <table> that parse5 (in quirks mode) keeps open.
    if (e.name === 'table' && doc.mode === 'quirks' && theirKey !== null) {
      const p = theirs.byStart.get(theirKey);
      if (p && p.name === 'p' && p.parentKey === ourKey) return 'quirks-p-table';
    }
    return null;
  }
}
