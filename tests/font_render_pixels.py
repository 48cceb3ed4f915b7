"""Glyph-by-glyph comparison of KAVIRON.TTF with the source font's shaped drawing."""

from PIL import ImageChops, ImageFilter

import font_render_probes as probes
from font_render_draw import SIZE, aligned, ink, overlap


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


def check_pixels(rows, glyphs, renderer):
    """Check each row's bytes (glyphs[row]) against the source font; the failures."""
    checker = PixelCheck(renderer, glyphs, rows)
    scores = [checker.check(row) for row in rows]
    print("pixels: %d syllables and signs, overlap min %.2f, mean %.2f"
          % (len(rows), min(scores), sum(scores) / len(scores)))
    return checker.failures
