"""The picture of the render check: the glyph chart, then each word in both fonts."""

from PIL import Image, ImageDraw, ImageFont

import font_render_probes as probes
from font_render_draw import LATIN_FONT, SIZE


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
    for i, (word, glyph_image, source_image, read, ok) in enumerate(results):
        x = (i % columns) * 2 * cell_w
        y = top + (i // columns) * row_h
        for dx, image in ((0, glyph_image), (cell_w, source_image)):
            cell = Image.new("L", (cell_w, cell_h), 255)
            cell.paste(image.crop((0, 0, min(cell_w, image.width), cell_h)), (0, 0))
            sheet.paste(cell, (x + dx, y))
        style = "" if word[0] == probes.STYLES["modern"] else " (old)"
        label = "%s%s   OCR %s " % (word[1], style, "=" if ok else "≠")
        draw.text((x + SIZE // 2, y + cell_h), label, font=latin, fill=96)
        draw.text((x + SIZE // 2 + draw.textlength(label, font=latin), y + cell_h), read,
                  font=tamil, fill=0 if ok else 160)
    sheet = sheet.resize((sheet.width // 2, sheet.height // 2), Image.LANCZOS)
    # Eight greys, white kept white: a small file that still reads well.
    sheet.point(lambda v: 255 - (255 - v) // 32 * 32).save(path, optimize=True)
