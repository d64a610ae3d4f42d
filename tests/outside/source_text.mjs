// Byte-level helpers for the outside checks.
//
// Our readers report byte offsets into UTF-8 text; JavaScript parsers report offsets in
// UTF-16 code units. `decodeWithOffsets` decodes the page itself (not through a library
// decoder) so that it can say, for every code unit of the decoded text, which byte of
// the file it came from. Invalid bytes decode to U+FFFD, one per byte.

const REPLACEMENT = 0xfffd;

// Returns { text, byteAt } where byteAt[i] is the file offset of code unit i of text and
// byteAt[text.length] is the file length.
export function decodeWithOffsets(bytes) {
  const units = new Uint16Array(bytes.length);
  const byteAt = new Uint32Array(bytes.length + 1);
  let n = 0;
  let i = 0;
  const push = (unit, at) => {
    units[n] = unit;
    byteAt[n] = at;
    n += 1;
  };
  while (i < bytes.length) {
    const b = bytes[i];
    let cp = -1;
    let len = 1;
    if (b < 0x80) {
      cp = b;
    } else if (b >= 0xc2 && b <= 0xdf) {
      len = 2;
    } else if (b >= 0xe0 && b <= 0xef) {
      len = 3;
    } else if (b >= 0xf0 && b <= 0xf4) {
      len = 4;
    }
    if (cp < 0 && len > 1 && i + len <= bytes.length) {
      let value = b & (0xff >> (len + 1));
      let ok = true;
      for (let k = 1; k < len; k++) {
        const c = bytes[i + k];
        if ((c & 0xc0) !== 0x80) {
          ok = false;
          break;
        }
        value = (value << 6) | (c & 0x3f);
      }
      const min = len === 2 ? 0x80 : len === 3 ? 0x800 : 0x10000;
      if (ok && value >= min && value <= 0x10ffff && !(value >= 0xd800 && value <= 0xdfff)) {
        cp = value;
      }
    }
    if (cp < 0) {
      cp = REPLACEMENT;
      len = 1;
    }
    if (cp >= 0x10000) {
      const v = cp - 0x10000;
      push(0xd800 + (v >> 10), i);
      push(0xdc00 + (v & 0x3ff), i);
    } else {
      push(cp, i);
    }
    i += len;
  }
  byteAt[n] = bytes.length;
  let text = '';
  const chunk = 8192;
  for (let k = 0; k < n; k += chunk) {
    text += String.fromCharCode.apply(null, units.subarray(k, Math.min(n, k + chunk)));
  }
  return { text, byteAt: byteAt.subarray(0, n + 1) };
}

// The bytes of [start, end) as text, invalid bytes as U+FFFD.
export function sliceText(bytes, start, end) {
  return decodeWithOffsets(bytes.subarray(start, end)).text;
}

// Line and column (both 1-based, the column in bytes) of byte offsets of one file.
export class Lines {
  constructor(bytes) {
    this.starts = [0];
    for (let i = 0; i < bytes.length; i++) if (bytes[i] === 0x0a) this.starts.push(i + 1);
  }

  at(offset) {
    let lo = 0;
    let hi = this.starts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.starts[mid] <= offset) lo = mid;
      else hi = mid - 1;
    }
    return { line: lo + 1, col: offset - this.starts[lo] + 1 };
  }

  // "line L col C (byte B)"
  where(offset) {
    const { line, col } = this.at(offset);
    return `line ${line} col ${col} (byte ${offset})`;
  }
}

// Decodes character references the way our reader's `decode_entities` is defined to:
// only the eight names below and numeric references are known, a reference needs its
// ";" and a body of 1 to 9 bytes, and anything else leaves the "&" as it stands. This is
// written from the rules, not from our C++, so that it checks that code from outside.
const NAMED = new Map([
  ['amp', '&'],
  ['lt', '<'],
  ['gt', '>'],
  ['quot', '"'],
  ['apos', "'"],
  ['nbsp', '\u00a0'],
  ['ndash', '\u2013'],
  ['mdash', '\u2014'],
]);

function numericReference(body) {
  if (body.length < 2 || body[0] !== '#') return null;
  let digits = body.slice(1);
  let radix = 10;
  if (digits[0] === 'x' || digits[0] === 'X') {
    radix = 16;
    digits = digits.slice(1);
  }
  if (digits[0] === '+') digits = digits.slice(1);
  if (digits.length === 0) return null;
  const pattern = radix === 16 ? /^[0-9A-Fa-f]+$/ : /^[0-9]+$/;
  if (!pattern.test(digits)) return null;
  const value = parseInt(digits, radix);
  if (value > 0xffffffff) return null;
  if (value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return null;
  return String.fromCodePoint(value);
}

export function decodeEightReferences(raw) {
  let out = '';
  let i = 0;
  while (i < raw.length) {
    const amp = raw.indexOf('&', i);
    if (amp < 0) {
      out += raw.slice(i);
      break;
    }
    out += raw.slice(i, amp);
    const semi = raw.indexOf(';', amp + 1);
    let decoded = null;
    if (semi > amp) {
      const body = raw.slice(amp + 1, semi);
      const size = Buffer.byteLength(body, 'utf8');
      if (size >= 1 && size <= 9) decoded = NAMED.get(body) ?? numericReference(body);
    }
    if (decoded === null) {
      out += '&';
      i = amp + 1;
    } else {
      out += decoded;
      i = semi + 1;
    }
  }
  return out;
}
