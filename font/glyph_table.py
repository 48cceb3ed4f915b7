"""Which glyph each byte of the glyph-font encoding draws, and where it comes from.

Recipes:
  ("run", text)          the whole shaped run of text
  ("run", text, wide)    the same, as wide as the run of wide
  ("piece", text, i)     the i-th glyph of the shaped run of text, on its own
  ("cut", text, base)    the run of text minus the run of base, drawn after base
  ("pulli", cls)         the pulli for consonants of width class cls
  ("drawn", name)        composed by hand in drawn_glyphs.py
  ("placeholder", ch)    a frame around the glyph code's letter
"""

# Consonants in alphabet order, with their pulli width class.
CONSONANTS = [
    ("ka", "க", 3), ("nga", "ங", 3), ("ca", "ச", 2), ("nya", "ஞ", 4),
    ("tta", "ட", 2), ("nna", "ண", 5), ("ta", "த", 3), ("na", "ந", 2),
    ("pa", "ப", 1), ("ma", "ம", 2), ("ya", "ய", 2), ("ra", "ர", 0),
    ("la", "ல", 3), ("va", "வ", 3), ("zha", "ழ", 2), ("lla", "ள", 3),
    ("rra", "ற", 2), ("nnna", "ன", 4), ("sha", "ஶ", 3), ("ssa", "ஷ", 4),
    ("sa", "ஸ", 5), ("ha", "ஹ", 5), ("ja", "ஜ", 3), ("ksha", "க்ஷ", 5),
]
LETTER = {name: text for name, text, _ in CONSONANTS}

U_SIGN, UU_SIGN, I_SIGN, II_SIGN = "\u0BC1", "\u0BC2", "\u0BBF", "\u0BC0"
PULLI, AA_SIGN = "\u0BCD", "\u0BBE"

GLYPHS = {}


def _add(byte, name, recipe):
    assert byte not in GLYPHS, hex(byte)
    GLYPHS[byte] = (name, recipe)


# Plain consonants; ya and ra also keep a second place.
for byte, cons in zip(range(0xA1, 0xB3), [c[0] for c in CONSONANTS[:18]]):
    if byte in (0xAB, 0xAC):
        _add(byte, cons + "_alt", ("run", LETTER[cons]))
    else:
        _add(byte, cons, ("run", LETTER[cons]))
_add(0xEB, "ya", ("run", LETTER["ya"]))
_add(0xEC, "ra", ("run", LETTER["ra"]))
for byte, cons in zip((0xB3, 0xB4, 0xB5, 0xB8, 0xB9, 0xBA),
                      ("sha", "ssa", "sa", "ha", "ja", "ksha")):
    _add(byte, cons, ("run", LETTER[cons]))

# u syllables 0x20 above their consonants, one-glyph uu syllables 0x40 above.
for byte, (cons, text, _) in zip(range(0xC1, 0xD3), CONSONANTS[:18]):
    if cons == "ra":
        # As wide as mu and zhu, so that one uu tail fits all three.
        _add(byte, cons + "_u", ("run", text + U_SIGN, "மு"))
    else:
        _add(byte, cons + "_u", ("run", text + U_SIGN))
for byte, cons in ((0xE1, "ka"), (0xE3, "ca"), (0xE5, "tta"), (0xE9, "pa"), (0xF0, "lla")):
    _add(byte, cons + "_uu", ("run", LETTER[cons] + UU_SIGN))

# uu tails: what the uu syllable adds to the glyph it follows.
_add(0xE2, "uu_tail_plain", ("cut", "யூ", "ய"))
_add(0xEF, "uu_tail_u", ("cut", "ஞூ", "ஞு"))
_add(0xBB, "uu_tail_u_alt", ("cut", "ஞூ", "ஞு"))
_add(0xEA, "uu_tail_ma", ("drawn", "uu_tail_ma"))

# Grantha u and uu signs follow the consonant as spacing glyphs.
_add(0xE4, "u_sign_grantha", ("piece", "ஜு", 1))
_add(0xED, "uu_sign_grantha", ("piece", "ஜூ", 1))

# Signs drawn before the consonant, and the aa sign after it.
_add(0xBC, "e_sign", ("piece", "கெ", 0))
_add(0xBD, "ee_sign", ("piece", "கே", 0))
_add(0xBE, "ai_sign", ("piece", "கை", 0))
_add(0xBF, "ai_sign_old", ("drawn", "ai_sign_old"))
_add(0xDF, "aa_sign", ("piece", "கா", 1))

# i and ii signs in their three shapes: common, after ka/ca/nya/ta/na, after tta.
_add(0xD3, "i_sign", ("piece", "மி", 1))
_add(0xD4, "i_sign_ka", ("piece", "கி", 1))
_add(0xD5, "i_sign_tta", ("cut", "டி", "ட"))
_add(0xD6, "ii_sign", ("cut", "மீ", "ம"))
_add(0xD7, "ii_sign_ka", ("cut", "கீ", "க"))
_add(0xD8, "ii_sign_tta", ("cut", "டீ", "ட"))

# The pulli over consonants of each width class, narrowest first.
for cls in range(6):
    _add(0xD9 + cls, "pulli_%d" % cls, ("pulli", cls))

_add(0xE0, "sri", ("run", "ஸ்ரீ"))
_add(0xE6, "nnaa_old", ("drawn", "nnaa_old"))
_add(0xE7, "rraa_old", ("drawn", "rraa_old"))
_add(0xE8, "nnnaa_old", ("drawn", "nnnaa_old"))

# Independent vowels, aytham, digits and signs.
for byte, text in zip(range(0xF3, 0xFE), "அஆஇஈஉஊஎஏஐஒஓ"):
    _add(byte, "vowel_%04X" % ord(text), ("run", text))
_add(0xFE, "aytham", ("run", "ஃ"))
for byte, text in ((0x9A, "௩"), (0x9B, "௪"), (0x9C, "௬"), (0x9F, "௯")):
    _add(byte, "digit_%04X" % ord(text), ("run", text))
_add(0xC0, "om", ("run", "ௐ"))
_add(0xEE, "as_above", ("run", "௸"))
_add(0xF1, "month", ("run", "௴"))
_add(0xF2, "year", ("run", "௵"))
_add(0xFF, "pillaiyar_suzhi", ("drawn", "pillaiyar_suzhi"))

# Glyph codes without a defined shape: a visible frame around the code's letter.
for byte, code in zip([0x83, 0x84] + list(range(0x85, 0x8D)) + list(range(0x91, 0x96)),
                      "YZabcdefghijklm"):
    _add(byte, "code_" + code, ("placeholder", code))
_add(0x96, "code_m_alt", ("placeholder", "m"))

# Bytes 0x80-0xFF that draw nothing.
EMPTY = [0x80, 0x81, 0x82, 0x8D, 0x8E, 0x8F, 0x90, 0x97, 0x98, 0x99,
         0x9D, 0x9E, 0xA0, 0xB6, 0xB7]
assert sorted(list(GLYPHS) + EMPTY) == list(range(0x80, 0x100))
