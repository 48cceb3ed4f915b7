#!/usr/bin/python3
"""Render check of KAVIRON.TTF against the font its outlines come from.

1. Tables: each glyph byte is mapped under both of its code points, in
   Unicode subtables only, and the font is named KAVIRON.
2. OCR: words in romanized Tamil are converted by the program to glyph-font
   bytes, drawn with KAVIRON.TTF and read back with Tesseract; the result
   must be the Unicode spelling of each word wherever Tesseract can read the
   same word drawn in the source font.
3. Pixels: every consonant with every vowel sign and the pulli, the vowels
   and the signs are converted the same way, drawn glyph by glyph, and
   compared with the source font's shaped drawing of the Unicode syllable,
   which OCR would not catch (a wrong i shape, a pulli of the wrong width).

Exit status: 0 pass, 1 fail, 77 when a tool it needs is missing.
"""

import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unicodedata

SKIP = 77


def fail_skip(message):
    print("SKIP: " + message)
    sys.exit(SKIP)


try:
    from PIL import features
except ImportError:
    fail_skip("python3-pil is not installed")
try:
    from fontTools.ttLib import TTFont
except ImportError:
    fail_skip("python3-fonttools is not installed")

import font_render_probes as probes
from font_render_draw import LATIN_FONT, Renderer, unhinted
from font_render_image import comparison_image
from font_render_pixels import check_pixels


# ---------------------------------------------------------------- conversion

def convert(kaviron, style, lines, workdir):
    """Glyph-font bytes of each romanized line, converted by the program."""
    src = workdir / ("in_%d.txt" % style)
    dst = workdir / ("out_%d.txt" % style)
    src.write_bytes(b"\n".join(line.encode("ascii") for line in lines) + b"\n")
    command = [kaviron, "82%d" % style, str(src), str(dst)]
    done = subprocess.run(command, capture_output=True)
    if done.returncode != 0:
        sys.exit("FAIL: %s exited %d: %s" % (" ".join(command), done.returncode,
                                             done.stderr.decode(errors="replace")))
    if not dst.exists():
        sys.exit("FAIL: %s wrote no output file" % " ".join(command))
    out = dst.read_bytes().split(b"\n")
    if out[-1] == b"":
        out.pop()
    if len(out) != len(lines):
        sys.exit("FAIL: %d lines in, %d lines out of %s" % (len(lines), len(out), " ".join(command)))
    return out

# ----------------------------------------------------------------------- OCR

def ocr(images, workdir, name):
    listing = workdir / (name + ".list")
    paths = []
    for i, image in enumerate(images):
        path = workdir / ("%s_%03d.png" % (name, i))
        image.save(path)
        paths.append(str(path))
    listing.write_text("\n".join(paths) + "\n")
    base = workdir / name
    subprocess.run(["tesseract", str(listing), str(base), "-l", "tam", "--psm", "7"],
                   check=True, capture_output=True)
    pages = (workdir / (name + ".txt")).read_text(encoding="utf-8").split("\f")
    return [normalize(p) for p in pages[:len(images)]]


def normalize(text):
    # Tesseract adds U+200C after a final pulli.  The au length mark looks
    # like lla, and Tesseract reads it so, in au and after a consonant alike.
    text = unicodedata.normalize("NFC", text)
    text = text.replace("\u200c", "").replace("\u0bcc", "\u0bc6\u0bb3").replace("\u0b94", "\u0b92\u0bb3")
    return "".join(text.split())


# ---------------------------------------------------------------- the checks

def read_words(path):
    words = []
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            style, roman, uni = line.split("\t")
            words.append((probes.STYLES[style], roman, uni))
    return words


def check_ocr(args, renderer, workdir):
    words = read_words(args.words)
    data = {}
    for style in sorted({w[0] for w in words}):
        group = [w for w in words if w[0] == style]
        for word, out in zip(group, convert(args.kaviron, style, [w[1] for w in group], workdir)):
            data[word] = out
    glyph_images = [renderer.glyph_bytes(data[w]) for w in words]
    source_images = [renderer.unicode(w[2]) for w in words]
    read_glyph = ocr(glyph_images, workdir, "glyph")
    read_source = ocr(source_images, workdir, "source")

    failures, covered, readable = [], set(), set()
    tally = {style: [0, 0, 0] for style in probes.STYLES.values()}  # words, ours, source's
    for w, got, got_source in zip(words, read_glyph, read_source):
        expect = normalize(w[2])
        ok, ok_source = got == expect, got_source == expect
        counts = tally[w[0]]
        counts[0] += 1
        counts[1] += ok
        counts[2] += ok_source
        # Old-style shapes are not in the source font, so OCR need not read
        # them; they are reported, not required.
        if w[0] == probes.STYLES["old"]:
            continue
        if ok:
            covered.update(data[w])
        if ok_source:
            readable.update(data[w])
        # Hold the font to what OCR makes of the source font's drawing.
        if ok_source and not ok:
            failures.append("OCR read %r as %r (bytes %s)" % (w[2], got, data[w].hex(" ")))
    uncovered = sorted(b for b in readable - covered if b >= 0x80)
    if uncovered:
        failures.append("no word read back for glyph bytes " + " ".join("%02X" % b for b in uncovered))
    for name, style in probes.STYLES.items():
        words_n, ours, source = tally[style]
        if words_n:
            print("OCR, %s style: %d of %d words read back from KAVIRON.TTF, %d from the source font"
                  % (name, ours, words_n, source))
    used = {b for w in words if w[0] != probes.STYLES["old"] for b in data[w] if b >= 0x80}
    print("OCR: %d of the %d glyph bytes in the words read back in some word; never read "
          "from either font: %s" % (len(covered & used), len(used),
                                    " ".join("%02X" % b for b in sorted(used - readable - covered))))
    oks = [got == normalize(w[2]) for w, got in zip(words, read_glyph)]
    return failures, list(zip(words, glyph_images, source_images, read_glyph, oks))

def check_byte_map(cmap, where):
    """Each glyph byte answers as U+0080-U+00FF and as its Windows-1252 character."""
    failures = []
    for byte in range(0x80, 0x100):
        glyph = cmap.get(byte)
        if (glyph is None) != (byte in probes.NO_GLYPH):
            failures.append("%s: byte %02X: glyph %s" % (where, byte, glyph))
            continue
        try:
            cp1252 = ord(bytes([byte]).decode("cp1252"))
        except UnicodeDecodeError:
            continue
        if cmap.get(cp1252) != glyph:
            failures.append("%s: byte %02X: U+%04X gives %s, U+%04X gives %s"
                            % (where, byte, byte, glyph, cp1252, cmap.get(cp1252)))
    return failures


def check_font_tables(font_path):
    """The character map and names, read from the font file itself."""
    failures = []
    font = TTFont(font_path)
    kinds = sorted((t.platformID, t.platEncID, t.format) for t in font["cmap"].tables)
    if kinds != [(0, 3, 4), (3, 1, 4)]:
        failures.append("cmap subtables %s, want Unicode format 4 only" % kinds)
    for table in font["cmap"].tables:
        if (table.platformID, table.platEncID) in ((0, 3), (3, 1)):
            failures += check_byte_map(table.cmap, "subtable %d/%d" % (table.platformID, table.platEncID))
    names = font["name"]
    if names.getDebugName(1) != "KAVIRON" or names.getDebugName(6) != "KAVIRON":
        failures.append("family %r, PostScript name %r" % (names.getDebugName(1), names.getDebugName(6)))
    for name_id in (0, 13, 14):
        if not names.getDebugName(name_id):
            failures.append("name %d (copyright or licence) is missing" % name_id)
    # La is U+00AD, which HarfBuzz hides unless told not to; the font's notes
    # say so, and this shows when that stops being true.
    if shutil.which("hb-shape"):
        shaped = subprocess.run(["hb-shape", "--no-positions", "--no-clusters", font_path, "\u00ad"],
                                capture_output=True, text=True).stdout.strip()
        if shaped == "[%s]" % font.getBestCmap()[0xAD]:
            failures.append("hb-shape now draws U+00AD; update the la note in font/README.md")
    return failures

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kaviron", required=True, help="the program")
    parser.add_argument("--font", required=True, help="KAVIRON.TTF")
    parser.add_argument("--source-font", default=probes.SOURCE_FONT)
    parser.add_argument("--words", required=True)
    parser.add_argument("--image", help="write the comparison image here")
    args = parser.parse_args()

    if not features.check("raqm"):
        fail_skip("PIL has no complex text layout (libraqm)")
    if shutil.which("tesseract") is None:
        fail_skip("tesseract is not installed")
    if "tam" not in subprocess.run(["tesseract", "--list-langs"], capture_output=True,
                                   text=True).stdout.split():
        fail_skip("tesseract has no Tamil data (tesseract-ocr-tam)")
    for font in (args.source_font, LATIN_FONT):
        if not os.path.exists(font):
            fail_skip("font %s is missing (fonts-noto-core)" % font)

    with tempfile.TemporaryDirectory(prefix="kaviron_render_") as tmp:
        workdir = pathlib.Path(tmp)
        source_font = unhinted(args.source_font, workdir)
        renderer = Renderer(args.font, source_font)
        failures = check_font_tables(args.font)
        more, results = check_ocr(args, renderer, workdir)
        failures += more
        fine = Renderer(args.font, source_font, oversample=4)
        rows = probes.syllables()
        glyphs = dict(zip(rows, convert(args.kaviron, 0, [r.roman for r in rows], workdir)))
        failures += check_pixels(rows, glyphs, fine)
    if args.image:
        comparison_image(results, args.font, args.image)
        print("comparison image: " + args.image)
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
