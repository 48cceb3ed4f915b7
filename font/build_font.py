#!/usr/bin/python3
"""Build KAVIRON.TTF from Noto Sans Tamil and write the start-up check values.

Run with Debian's Python (fontTools, booleanOperations) and hb-shape on PATH:
    /usr/bin/python3 font/build_font.py
Two runs give the same bytes: nothing depends on the clock or on dict order.
"""

import argparse
import pathlib
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.roundingPen import RoundingPen
from fontTools.pens.ttGlyphPen import TTGlyphPen

import drawn_glyphs
import font_check_values
from glyph_table import CONSONANTS, GLYPHS, LETTER, PULLI
from outlines import SourceFont, box

HERE = pathlib.Path(__file__).resolve().parent
NOTO = pathlib.Path("/usr/share/fonts/truetype/noto")
TAMIL_SOURCE = NOTO / "NotoSansTamil-Regular.ttf"
LATIN_SOURCE = NOTO / "NotoSans-Regular.ttf"

FAMILY = "KAVIRON"
VERSION = "1.000"


def cp1252_code_point(byte):
    """The Windows-1252 reading of a byte, or None where that code page has none."""
    try:
        return ord(bytes([byte]).decode("cp1252"))
    except UnicodeDecodeError:
        return None


def pulli_outline(src, cls):
    # The source font centres the dot over each consonant; one dot serves a
    # whole width class here, so put it midway between the narrowest and the
    # widest consonant of the class, measured back from the end of the glyph.
    centres = []
    for _, text, c in CONSONANTS:
        if c == cls:
            _, base, adv = src.shape(text)
            x0, _, x1, _ = src.shape(text + PULLI)[1].minus(base).bounds()
            centres.append((x0 + x1) / 2 - adv)
    centre = (min(centres) + max(centres)) / 2
    _, base, _ = src.shape(LETTER["ka"])
    dot = src.shape(LETTER["ka"] + PULLI)[1].minus(base)
    x0, _, x1, _ = dot.bounds()
    return dot.shifted(centre - (x0 + x1) / 2), 0


def placeholder_outline(latin, code):
    letter, adv = latin.char(code)
    x0, y0, x1, y1 = letter.bounds()
    scale = 0.6
    letter = letter.scaled(scale).shifted(300 - scale * (x0 + x1) / 2, 80)
    return box(40, -20, 560, 640, 40) + letter, 600


def build_glyph(src, latin, recipe):
    kind = recipe[0]
    if kind == "run":
        _, outline, adv = src.shape(recipe[1])
        if len(recipe) > 2:
            adv = max(adv, src.shape(recipe[2])[2])
        return outline, adv
    if kind == "piece":
        names, _, _ = src.shape(recipe[1])
        return src.glyph(names[recipe[2]])
    if kind == "cut":
        _, whole, whole_adv = src.shape(recipe[1])
        _, base, base_adv = src.shape(recipe[2])
        return whole.minus(base).shifted(-base_adv), whole_adv - base_adv
    if kind == "pulli":
        return pulli_outline(src, recipe[1])
    if kind == "drawn":
        return getattr(drawn_glyphs, recipe[1])(src)
    if kind == "placeholder":
        return placeholder_outline(latin, recipe[1])
    raise ValueError(kind)


def tt_glyph(outline):
    pen = TTGlyphPen(None)
    outline.draw(Cu2QuPen(RoundingPen(pen), max_err=1.0))
    return pen.glyph()


def build(out_path):
    src = SourceFont(TAMIL_SOURCE)
    latin = SourceFont(LATIN_SOURCE)

    glyphs = {".notdef": (box(50, 0, 550, 700, 50), 600)}
    cmap = {}
    for code in range(0x20, 0x7F):
        name = "ascii_%02X" % code
        glyphs[name] = latin.char(chr(code))
        cmap[code] = name
    for byte in sorted(GLYPHS):
        name, recipe = GLYPHS[byte]
        glyphs[name] = build_glyph(src, latin, recipe)
        # Each glyph byte answers both as the Windows-1252 character of that
        # byte and as the Latin-1 code point of the same value.
        cmap[byte] = name
        cp = cp1252_code_point(byte)
        if cp is not None:
            cmap[cp] = name

    order = list(glyphs)
    fb = FontBuilder(unitsPerEm=1000, isTTF=True)
    fb.font.recalcTimestamp = False
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf({n: tt_glyph(glyphs[n][0]) for n in order})
    glyf = fb.font["glyf"]
    fb.setupHorizontalMetrics({
        n: (round(glyphs[n][1]), getattr(glyf[n], "xMin", 0)) for n in order})

    # Lines as tall as the source font's, and never clipping a glyph.
    y_max = max([870] + [getattr(glyf[n], "yMax", 0) for n in order])
    y_min = min([-370] + [getattr(glyf[n], "yMin", 0) for n in order])
    fb.setupHorizontalHeader(ascent=y_max, descent=y_min)
    source_names = src.font["name"]
    copyright_text = source_names.getDebugName(0) + " Modified for KAVIRON."
    fb.setupNameTable({
        "copyright": copyright_text,
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": "%s;%s" % (VERSION, FAMILY),
        "fullName": FAMILY,
        "version": "Version " + VERSION,
        "psName": FAMILY,
        "designer": source_names.getDebugName(9),
        "description": "Tamil glyph-font encoding of KAVIRON, outlines from Noto Sans Tamil.",
        "licenseDescription": source_names.getDebugName(13),
        "licenseInfoURL": source_names.getDebugName(14),
    }, mac=False)
    fb.setupOS2(sTypoAscender=870, sTypoDescender=-370, sTypoLineGap=0,
                usWinAscent=y_max, usWinDescent=-y_min,
                fsType=0, fsSelection=0x40, achVendID="NONE",  # installable; Regular
                ulCodePageRange1=1,  # Latin 1: Windows offers the font for ANSI text
                ulUnicodeRange1=0b11)
    fb.setupPost()
    # Fixed dates so that a rebuild gives the same bytes.
    created = src.font["head"].created
    fb.setupHead(unitsPerEm=1000, created=created, modified=created,
                 fontRevision=float(VERSION))
    fb.font["head"].created = created
    fb.font["head"].modified = created
    fb.save(str(out_path))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--font", default=str(HERE / "KAVIRON.TTF"))
    parser.add_argument("--header", default=str(HERE.parent / "app" / "font_check_values.h"))
    args = parser.parse_args()
    build(args.font)
    values = font_check_values.choose(pathlib.Path(args.font).read_bytes())
    pathlib.Path(args.header).write_text(font_check_values.header_text(values))
    print("font: %s\ncheck values: %s" % (args.font, values))
    return 0


if __name__ == "__main__":
    sys.exit(main())
