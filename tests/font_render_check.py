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
SIZE = 64  # pixels per em: large enough for Tesseract, small enough to be quick


def fail_skip(message):
    print("SKIP: " + message)
    sys.exit(SKIP)


try:
    from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont, features
except ImportError:
    fail_skip("python3-pil is not installed")
try:
    from fontTools.ttLib import TTFont
except ImportError:
    fail_skip("python3-fonttools is not installed")

import font_render_probes as probes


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


# ----------------------------------------------------------------- rendering

def unhinted(font_path, workdir):
    """A copy of the font without hinting, so both fonts rasterize alike."""
    font = TTFont(font_path)
    for tag in ("fpgm", "prep", "cvt ", "hdmx", "LTSH", "VDMX"):
        if tag in font:
            del font[tag]
    glyf = font["glyf"]
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        if hasattr(glyph, "program"):
            glyph.program.fromBytecode(b"")
    path = workdir / "source_unhinted.ttf"
    font.save(str(path))
    return str(path)


class Renderer:
    """Draws text SIZE pixels to the em.

    With oversample > 1 it draws that many times larger and scales down, so
    that the grid fitting FreeType applies (tuned to each font as a whole)
    does not make one outline look different in two fonts.
    """

    def __init__(self, kaviron_font, source_font, oversample=1):
        size = SIZE * oversample
        self.oversample = oversample
        # The glyph font needs no shaping: each byte is one glyph, and the
        # basic layout also draws U+00AD (la), which shaping engines hide.
        self.glyph_font = ImageFont.truetype(kaviron_font, size, layout_engine=ImageFont.Layout.BASIC)
        self.source_font = ImageFont.truetype(source_font, size, layout_engine=ImageFont.Layout.RAQM)

    def _draw(self, text, font, width):
        k = self.oversample
        image = Image.new("L", (width * k, 2 * SIZE * k), 255)
        ImageDraw.Draw(image).text((SIZE * k // 2, int(1.3 * SIZE) * k), text, font=font,
                                   fill=0, anchor="ls")
        return image.resize((width, 2 * SIZE), Image.BOX) if k > 1 else image

    def glyph_bytes(self, data, width=None):
        return self._draw(data.decode("latin-1"), self.glyph_font, width or (len(data) + 2) * SIZE)

    def unicode(self, text, width=None):
        return self._draw(text, self.source_font, width or (len(text) + 2) * SIZE)


def ink(image):
    return image.point(lambda v: 255 if v < 128 else 0).convert("1")


def count(mask):
    return mask.histogram()[255]


def overlap(a, b):
    """Intersection over union of two ink masks."""
    inter = count(ImageChops.logical_and(a, b))
    union = count(ImageChops.logical_or(a, b))
    return inter / union if union else 1.0


def aligned(mine, theirs):
    """mine moved by up to a pixel each way to sit best on theirs.

    The two fonts round their baselines and pen positions apart.
    """
    shifts = [(dx, dy) for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
    return max((ImageChops.offset(mine, dx, dy) for dx, dy in shifts),
               key=lambda m: overlap(m, theirs))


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
    return failures, list(zip(words, glyph_images, source_images, read_glyph))


def added_ink(whole, base):
    """What a sign adds to its consonant; the base is grown a little first so
    that a slightly different consonant outline does not count."""
    grown = base.convert("L").filter(ImageFilter.MaxFilter(5)).convert("1")
    return ImageChops.logical_and(whole, ImageChops.invert(grown))


def centre(mask):
    box = mask.getbbox()
    return None if box is None else ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)


class PixelCheck:
    def __init__(self, renderer, glyphs, rows):
        self.renderer = renderer
        self.glyphs = glyphs
        self.base_row = {r.base: r for r in rows if r.base and r.base == r.unicode}
        self.failures = []

    def pair(self, data, text, width):
        """Ink of our bytes and of the source font's text, aligned."""
        theirs = ink(self.renderer.unicode(text, width))
        return aligned(ink(self.renderer.glyph_bytes(data, width)), theirs), theirs

    def fail(self, row, data, what):
        self.failures.append("%s (%s, bytes %s): %s" % (row.name, row.unicode, data.hex(" "), what))

    def sign(self, row, data, width):
        """The sign alone (syllable minus consonant), ours and the source font's."""
        base = self.base_row[row.base]
        mine, theirs = self.pair(data, row.unicode, width)
        base_mine, base_theirs = self.pair(self.glyphs[base], base.unicode, width)
        return added_ink(mine, base_mine), added_ink(theirs, base_theirs)

    def check(self, row):
        data = self.glyphs[row]
        width = (len(row.unicode) + 3) * SIZE
        mine, theirs = self.pair(data, row.unicode, width)
        score = overlap(mine, theirs)
        if score < row.min_overlap:
            self.fail(row, data, "overlap %.2f < %.2f" % (score, row.min_overlap))
        if row.kind in probes.MIN_SIGN_OVERLAP:
            self.check_sign_shape(row, data, width)
        if row.kind == "pulli":
            self.check_pulli(row, data, width)
        return score

    def check_sign_shape(self, row, data, width):
        sign_mine, sign_theirs = self.sign(row, data, width)
        score = overlap(sign_mine, sign_theirs)
        floor = probes.MIN_SIGN_OVERLAP[row.kind]
        if score < floor:
            self.fail(row, data, "sign overlap %.2f < %.2f" % (score, floor))
        cons = row.name.split("+")[0]
        if row.kind != "i" or cons in probes.I_SHAPE_EXEMPT:
            return
        best = 0.0
        for shape in probes.I_SHAPES:
            other = data[:-1] + bytes([shape])
            best = max(best, overlap(self.sign(row, other, width)[0], sign_theirs))
        if score < best - probes.I_SHAPE_MARGIN:
            self.fail(row, data, "i sign overlap %.2f, another shape gives %.2f" % (score, best))

    def check_pulli(self, row, data, width):
        sign_mine, sign_theirs = self.sign(row, data, width)
        mine_at, theirs_at = centre(sign_mine), centre(sign_theirs)
        if mine_at is None or theirs_at is None:
            self.fail(row, data, "no pulli drawn")
            return
        dx = abs(mine_at[0] - theirs_at[0]) / SIZE
        dy = abs(mine_at[1] - theirs_at[1]) / SIZE
        if dx > probes.PULLI_DX or dy > probes.PULLI_DY:
            self.fail(row, data, "pulli off by %.2f em across, %.2f em up" % (dx, dy))


def check_pixels(args, renderer, workdir):
    rows = probes.syllables()
    glyphs = dict(zip(rows, convert(args.kaviron, 0, [r.roman for r in rows], workdir)))
    checker = PixelCheck(renderer, glyphs, rows)
    scores = [checker.check(row) for row in rows]
    print("pixels: %d syllables and signs, overlap min %.2f, mean %.2f"
          % (len(rows), min(scores), sum(scores) / len(scores)))
    return checker.failures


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


LATIN_FONT = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"


def glyph_chart(font_path, cell):
    """Every byte from 0x80 to 0xFF in the glyph font, sixteen to a row."""
    glyph_font = ImageFont.truetype(font_path, cell // 2, layout_engine=ImageFont.Layout.BASIC)
    label_font = ImageFont.truetype(LATIN_FONT, cell // 6)
    chart = Image.new("L", (16 * cell, 8 * cell), 255)
    draw = ImageDraw.Draw(chart)
    for byte in range(0x80, 0x100):
        x, y = (byte % 16) * cell, (byte // 16 - 8) * cell
        draw.rectangle((x, y, x + cell - 1, y + cell - 1), outline=200)
        draw.text((x + 4, y + 2), "%02X" % byte, font=label_font, fill=128)
        # The pen starts right of centre so that signs drawn back over the
        # previous glyph stay inside the cell.
        draw.text((x + cell * 5 // 8, y + cell * 3 // 4), chr(byte), font=glyph_font, fill=0, anchor="ms")
    return chart


def comparison_image(results, font_path, path):
    """The glyph chart, then each word drawn with KAVIRON.TTF beside the
    source font's drawing of its Unicode spelling, with what OCR read."""
    latin = ImageFont.truetype(LATIN_FONT, SIZE // 3)
    tamil = ImageFont.truetype(probes.SOURCE_FONT, SIZE // 3, layout_engine=ImageFont.Layout.RAQM)
    cell_w, cell_h, columns = 7 * SIZE, 2 * SIZE, 4
    chart = glyph_chart(font_path, columns * 2 * cell_w // 16)
    rows = (len(results) + columns - 1) // columns
    row_h = cell_h + SIZE // 2
    sheet = Image.new("L", (columns * 2 * cell_w, chart.height + SIZE + rows * row_h), 255)
    sheet.paste(chart, (0, 0))
    draw = ImageDraw.Draw(sheet)
    top = chart.height + SIZE // 4
    for c in range(columns):
        draw.text((c * 2 * cell_w + SIZE // 2, top), "KAVIRON.TTF", font=latin, fill=96)
        draw.text((c * 2 * cell_w + cell_w, top), "Noto Sans Tamil", font=latin, fill=96)
    top += SIZE * 3 // 4
    for i, (word, glyph_image, source_image, read) in enumerate(results):
        x = (i % columns) * 2 * cell_w
        y = top + (i // columns) * row_h
        for dx, image in ((0, glyph_image), (cell_w, source_image)):
            cell = Image.new("L", (cell_w, cell_h), 255)
            cell.paste(image.crop((0, 0, min(cell_w, image.width), cell_h)), (0, 0))
            sheet.paste(cell, (x + dx, y))
        ok = read == normalize(word[2])
        style = "" if word[0] == probes.STYLES["modern"] else " (old)"
        label = "%s%s   OCR %s " % (word[1], style, "=" if ok else "≠")
        draw.text((x + SIZE // 2, y + cell_h), label, font=latin, fill=96)
        draw.text((x + SIZE // 2 + draw.textlength(label, font=latin), y + cell_h), read,
                  font=tamil, fill=0 if ok else 160)
    sheet = sheet.resize((sheet.width // 2, sheet.height // 2), Image.LANCZOS)
    # Eight greys, white kept white: a small file that still reads well.
    sheet.point(lambda v: 255 - (255 - v) // 32 * 32).save(path, optimize=True)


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
        failures += check_pixels(args, fine, workdir)
    if args.image:
        comparison_image(results, args.font, args.image)
        print("comparison image: " + args.image)
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
