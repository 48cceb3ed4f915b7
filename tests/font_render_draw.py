"""Drawing text in the glyph font and the source font, and comparing the ink."""

from PIL import Image, ImageChops, ImageDraw, ImageFont
from fontTools.ttLib import TTFont

SIZE = 64  # pixels per em: large enough for Tesseract, small enough to be quick
LATIN_FONT = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"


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
