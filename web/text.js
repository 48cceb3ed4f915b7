// Bytes and the text a text area shows for them.  Unicode text is UTF-8;
// every other format is 8-bit text, shown as the characters its bytes are in
// Windows-1252, as a word processor shows it before the Tamil font is
// applied.  Every byte has its own character (the five that Windows-1252
// leaves undefined are the C1 controls of the same value, as the browser's
// own decoder has them), so any bytes come back unchanged.
//
// Glyph-font text is shown in its font, but its byte 0xAD (la) is U+00AD,
// the soft hyphen, which no browser draws.  On screen that byte is U+F0AD,
// which the page's copy of the font draws as la; whatever leaves the page
// (copies, links, the bytes) has U+00AD again.
(function (root) {
  'use strict';

  const GLYPH_FONT = 'kaviron';
  const SOFT_HYPHEN = '\u00AD';
  const SHOWN_SOFT_HYPHEN = '\uF0AD';

  const WINDOWS_1252 = new TextDecoder('windows-1252');
  const UTF8 = new TextDecoder('utf-8');

  // Character code -> byte, built from the browser's decoder.
  const BYTE_OF = new Map();
  for (let b = 0; b < 256; b++) {
    BYTE_OF.set(WINDOWS_1252.decode(new Uint8Array([b])).charCodeAt(0), b);
  }

  function isUnicode(format) {
    return format === 'unicode';
  }

  function bytesToText(bytes, format) {
    return isUnicode(format) ? UTF8.decode(bytes) : WINDOWS_1252.decode(bytes);
  }

  // Text as a text area shows it, and back.
  function toShown(text, format) {
    return format === GLYPH_FONT ? text.replaceAll(SOFT_HYPHEN, SHOWN_SOFT_HYPHEN) : text;
  }
  function fromShown(text, format) {
    return format === GLYPH_FONT ? text.replaceAll(SHOWN_SOFT_HYPHEN, SOFT_HYPHEN) : text;
  }

  // Text to bytes.  Characters that no byte stands for become "?" and are
  // counted, with the first of them and its line, for a warning.
  function textToBytes(text, format) {
    if (isUnicode(format)) return { bytes: new TextEncoder().encode(text), unmapped: 0 };
    text = fromShown(text, format);
    const bytes = new Uint8Array(text.length);
    let n = 0;
    let unmapped = 0;
    let first = 0;
    let firstLine = 0;
    let line = 1;
    for (const ch of text) {  // by code point, so a surrogate pair is one character
      const code = ch.codePointAt(0);
      const b = code < 0x10000 ? BYTE_OF.get(code) : undefined;
      if (b === undefined) {
        if (unmapped++ === 0) {
          first = code;
          firstLine = line;
        }
        bytes[n++] = 0x3f;
      } else {
        bytes[n++] = b;
      }
      if (code === 0x0a) line++;
    }
    return { bytes: bytes.subarray(0, n), unmapped, first, firstLine };
  }

  // Typed text whose format is not known yet: the Windows-1252 bytes of its
  // characters when every one has such a byte (8-bit or romanized text),
  // else UTF-8 (Unicode text).
  function guessBytes(text, shownFormat) {
    text = fromShown(text, shownFormat);
    const asEightBit = textToBytes(text, 'mylai');
    return asEightBit.unmapped ? new TextEncoder().encode(text) : asEightBit.bytes;
  }

  // The longest start of `bytes` up to `limit` that ends on a whole UTF-8
  // character (for 8-bit text, simply the first `limit` bytes).
  function cutPoint(bytes, limit, format) {
    if (bytes.length <= limit) return bytes.length;
    let end = limit;
    if (isUnicode(format)) {
      while (end > 0 && end > limit - 4 && (bytes[end] & 0xc0) === 0x80) end--;
    }
    return end;
  }

  function describeCharacter(code) {
    return 'U+' + code.toString(16).toUpperCase().padStart(4, '0') + " '" + String.fromCodePoint(code) + "'";
  }

  function unmappedWarning(result, sourceName) {
    if (!result.unmapped) return '';
    const n = result.unmapped;
    return `${n} character${n === 1 ? '' : 's'} of ${sourceName} ${n === 1 ? 'has' : 'have'} no byte in 8-bit text ` +
           `and became "?" before converting (the first: ${describeCharacter(result.first)} on line ${result.firstLine})`;
  }

  function hex(bytes) {
    const parts = new Array(bytes.length);
    for (let i = 0; i < bytes.length; i++) parts[i] = bytes[i].toString(16).toUpperCase().padStart(2, '0');
    const lines = [];
    for (let i = 0; i < parts.length; i += 16) lines.push(parts.slice(i, i + 16).join(' '));
    return lines.join('\n');
  }

  root.KavironText = { GLYPH_FONT, isUnicode, bytesToText, toShown, fromShown, textToBytes, guessBytes, cutPoint,
                       unmappedWarning, hex };
})(self);
