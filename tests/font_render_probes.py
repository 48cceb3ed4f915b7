"""Syllables and signs for the font's pixel check, in romanized and Unicode form.

Every consonant meets every vowel sign and the pulli, so each glyph byte the
writer uses for them is drawn in every place it is used.
"""

import collections

SOURCE_FONT = "/usr/share/fonts/truetype/noto/NotoSansTamil-Regular.ttf"
STYLES = {"modern": 0, "old": 1, "proposed": 2}

# (name, romanized, Unicode) in alphabet order, Grantha letters last.
CONSONANTS = [
    ("ka", "k", "க"), ("nga", "NG", "ங"), ("ca", "c", "ச"), ("nya", "NY", "ஞ"),
    ("tta", "T", "ட"), ("nna", "N", "ண"), ("ta", "th", "த"), ("na", "n^", "ந"),
    ("pa", "p", "ப"), ("ma", "m", "ம"), ("ya", "y", "ய"), ("ra", "r", "ர"),
    ("la", "l", "ல"), ("va", "v", "வ"), ("zha", "zh", "ழ"), ("lla", "L", "ள"),
    ("rra", "R", "ற"), ("nnna", "Nn", "ன"), ("sha", "@s", "ஶ"), ("ssa", "sh", "ஷ"),
    ("sa", "S", "ஸ"), ("ha", "H", "ஹ"), ("ja", "j", "ஜ"), ("ksha", "ksh", "க்ஷ"),
]

# (name, romanized, Unicode sign); the pulli is a consonant with no vowel.
VOWEL_SIGNS = [
    ("a", "a", ""), ("aa", "A", "\u0bbe"), ("i", "i", "\u0bbf"), ("ii", "I", "\u0bc0"),
    ("u", "u", "\u0bc1"), ("uu", "U", "\u0bc2"), ("e", "e", "\u0bc6"), ("ee", "E", "\u0bc7"),
    ("ai", "ai", "\u0bc8"), ("o", "o", "\u0bca"), ("oo", "O", "\u0bcb"), ("au", "au", "\u0bcc"),
    ("pulli", "", "\u0bcd"),
]

VOWELS = list(zip(["a", "A", "i", "I", "u", "U", "e", "E", "ai", "o", "O", "au"],
                  "அஆஇஈஉஊஎஏஐஒஓஔ"))
SIGNS = [("q", "ஃ"), ("@Om", "ௐ"), ("@maadham", "௴"), ("@varudam", "௵"),
         ("@mElpadi", "௸"), ("Sri", "ஸ்ரீ")] + [("@%d" % d, chr(0x0BE6 + d)) for d in range(1, 10)]

# Bytes from 0x80 up that draw nothing.
NO_GLYPH = {0x80, 0x81, 0x82, 0x8D, 0x8E, 0x8F, 0x90, 0x97, 0x98, 0x99,
            0x9D, 0x9E, 0xA0, 0xB6, 0xB7}

Row = collections.namedtuple("Row", "name roman unicode base kind min_overlap")

# How closely a whole drawing must match the source font's (intersection over
# union of the ink).  Glyphs taken whole from the source font match but for
# rounding; syllables built from a consonant and a sign lose a little where
# the sign sits for a class of consonants rather than for each.
MIN_OVERLAP = {
    "a": 0.85, "aa": 0.80, "e": 0.80, "ee": 0.80, "ai": 0.80, "o": 0.80, "oo": 0.80,
    "au": 0.70, "i": 0.65, "ii": 0.65, "u": 0.85, "uu": 0.65, "pulli": 0.75, "sign": 0.85,
}
# The Grantha u and uu signs have one shape here; the source font gives ssa
# and ksha a second one.  Digits that share a letter's glyph differ a little
# from the source font's own digit.
LOOSE = 0.60
LOOSE_ROWS = {"ssa+u", "ssa+uu", "ksha+u", "ksha+uu",
              "sign @1", "sign @2", "sign @5", "sign @7", "sign @8"}
# Drawn by hand (no source glyph to compare with): the uu of ma, ra and zha
# closes the hook into a loop over the u syllable; checked by OCR and by eye.
DRAWN_ROWS = {"ma+uu", "ra+uu", "zha+uu"}

# The i sign shapes; a syllable's own shape must match the source font
# nearly as well as the best of them.  The source font draws the i of ssa
# and ksha in a shape of their own, closest to the one after ka.
I_SHAPES = (0xD3, 0xD4, 0xD5)
I_SHAPE_MARGIN = 0.25
I_SHAPE_EXEMPT = {"ssa", "ksha"}
MIN_SIGN_OVERLAP = {"i": 0.50, "ii": 0.30}
# The pulli: one dot per width class, so it may sit off the centre of a
# consonant by this much of an em, but no more, and at the same height.
PULLI_DX = 0.16
PULLI_DY = 0.05


def syllables():
    rows = []
    for cons, c_roman, c_uni in CONSONANTS:
        for vowel, v_roman, v_uni in VOWEL_SIGNS:
            name = "%s+%s" % (cons, vowel)
            limit = LOOSE if name in LOOSE_ROWS else MIN_OVERLAP[vowel]
            if name in DRAWN_ROWS:
                limit = 0.0
            rows.append(Row(name, c_roman + v_roman, c_uni + v_uni, c_uni, vowel, limit))
    for roman, uni in VOWELS + SIGNS:
        name = "sign " + roman
        limit = LOOSE if name in LOOSE_ROWS else MIN_OVERLAP["sign"]
        rows.append(Row(name, roman, uni, "", "sign", limit))
    return rows
