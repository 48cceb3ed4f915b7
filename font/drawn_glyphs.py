"""Glyphs the source font has no Unicode run for, composed from its parts.

Each function takes the SourceFont and returns (outline, advance).
"""

from outlines import polygon, ring


def _joined_with_ra_hook(src, consonant):
    # The old ligatures write the aa as a hook shaped like ra, joined to the
    # consonant's last stroke instead of standing apart.
    _, base, base_adv = src.shape(consonant)
    _, hook, hook_adv = src.shape("ர")
    hook_left = hook.bounds()[0]
    base_right = base.bounds()[2]
    overlap = 55  # about one stroke width, so the two strokes meet
    shift = base_right - overlap - hook_left
    joined = (base + hook.shifted(shift)).merged()
    return joined, round(shift + hook_adv)


def nnaa_old(src):
    return _joined_with_ra_hook(src, "ண")


def rraa_old(src):
    return _joined_with_ra_hook(src, "ற")


def nnnaa_old(src):
    return _joined_with_ra_hook(src, "ன")


def ai_sign_old(src):
    # The old ai before nna, la, lla and na: the ai sign whose lower stroke
    # ends in a closed curl.
    names, _, _ = src.shape("கை")
    outline, adv = src.glyph(names[0])
    xmin, ymin, xmax, ymax = outline.bounds()
    curl = ring(xmin + 95, ymin + 10, 95, 45)
    return (outline + curl).merged(), adv


def uu_tail_ma(src):
    # For mu, ru and zhu the uu turns the hook on the left into a closed loop.
    # The loop is drawn back over the u syllable, at the place it has in mu;
    # zhu has the same width, and ru is widened to it in the glyph table.
    _, u, u_adv = src.shape("மு")
    _, uu, _ = src.shape("மூ")
    loop_area = polygon([(0, 250), (0, 700), (420, 700), (420, 250)])
    loop = _intersect(uu, loop_area).minus(u)
    return loop.shifted(-u_adv), 0


def _intersect(a, b):
    # a minus (the area outside b) keeps the part of a inside b.
    outside = polygon([(-3000, -3000), (-3000, 3000), (3000, 3000), (3000, -3000)]).minus(b)
    return a.minus(outside)


def pillaiyar_suzhi(src):
    # The mark at the head of a text: the u vowel's curve with a loop on top.
    outline, adv = src.char("உ")
    xmin, ymin, xmax, ymax = outline.bounds()
    loop = ring(xmin + 120, ymax + 40, 80, 38)
    return (outline + loop).merged(), adv
