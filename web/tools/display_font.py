#!/usr/bin/python3
"""Write the page's display copy of KAVIRON.TTF: the same font with the
glyph of byte 0xAD (la) reachable at U+F0AD as well.

Glyph-font text reaches a page as the Windows-1252 characters of its bytes,
and 0xAD is U+00AD, the soft hyphen, which browsers never draw.  The page
shows that byte as U+F0AD instead (and copies it as U+00AD), so the display
font maps both.  Run with Debian's Python (fontTools):
    /usr/bin/python3 display_font.py KAVIRON.TTF KAVIRON-display.ttf
"""

import sys

from fontTools.ttLib import TTFont

SOFT_HYPHEN = 0x00AD
SHOWN_AS = 0xF0AD


def main(source, target):
    font = TTFont(source)
    for table in font["cmap"].tables:
        if table.isUnicode() and SOFT_HYPHEN in table.cmap:
            table.cmap[SHOWN_AS] = table.cmap[SOFT_HYPHEN]
    font.save(target)


if __name__ == "__main__":
    main(*sys.argv[1:3])
