"""Renders calc16.xml and calc16.png: the engine's XML bitmap font.

usage: font.py OUTPUT_DIR

Glyphs: printable ASCII, the Russian alphabet with Ё/ё, and a little
typographic punctuation, from DejaVu Sans, 16 pixels a line. White glyphs
whose alpha is the coverage, so the text takes the colour it is drawn in.

What the engine's reader needs (it has no UTF-8 decoder, no numeric
character references, and its software renderer shrinks textures that are
not powers of two): the XML in UTF-16LE with a byte order mark, the five
named entities only, and a power-of-two atlas.
"""
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_PIXELS = 13
LINE_HEIGHT = 16
ATLAS_SIZE = (512, 128)
PAD = 1
NAME = "calc16"

CHARACTERS = (
    [chr(c) for c in range(0x20, 0x7F)]
    + [chr(c) for c in range(0x410, 0x450)]
    + ["Ё", "ё", "«", "»", "—", "–", "№", "…"]
)


def xml_attr(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def main():
    out = Path(sys.argv[1])
    font = ImageFont.truetype(FONT_FILE, FONT_PIXELS)
    # The ink of the glyphs we keep, above and below the baseline.
    ascent = -min(font.getbbox(ch, anchor="ls")[1] for ch in CHARACTERS if ch.strip())
    descent = max(font.getbbox(ch, anchor="ls")[3] for ch in CHARACTERS if ch.strip())
    if ascent + descent > LINE_HEIGHT:
        raise SystemExit("font too tall for %d-pixel lines" % LINE_HEIGHT)
    top = (LINE_HEIGHT - ascent - descent) // 2

    coverage = Image.new("L", ATLAS_SIZE, 0)
    draw = ImageDraw.Draw(coverage)
    x, y = PAD, PAD
    entries = []
    for ch in CHARACTERS:
        advance = int(round(font.getlength(ch)))
        left, _, right, _ = font.getbbox(ch, anchor="ls")
        # The cell covers both the advance and any ink outside it; the engine
        # moves the pen by underhang, then draws, then moves by width + overhang.
        cell_left = min(0, left)
        cell_right = max(advance, right)
        width = max(1, cell_right - cell_left)
        if x + width + PAD > ATLAS_SIZE[0]:
            x = PAD
            y += LINE_HEIGHT + PAD
            if y + LINE_HEIGHT > ATLAS_SIZE[1]:
                raise SystemExit("atlas too small")
        draw.text((x - cell_left, y + top + ascent), ch, font=font, fill=255, anchor="ls")
        entries.append((ch, (x, y, x + width, y + LINE_HEIGHT), cell_left, advance - cell_right))
        x += width + PAD

    atlas = Image.new("RGBA", ATLAS_SIZE, (255, 255, 255, 0))
    atlas.putalpha(coverage)
    atlas.save(out / (NAME + ".png"))

    lines = ['<?xml version="1.0"?>', '<font type="bitmap">',
             '  <Texture index="0" filename="%s.png" hasAlpha="true" />' % NAME]
    for ch, (x1, y1, x2, y2), under, over in entries:
        lines.append('  <c c="%s" r="%d,%d,%d,%d" u="%d" o="%d" />'
                     % (xml_attr(ch), x1, y1, x2, y2, under, over))
    lines.append("</font>")
    text = "\n".join(lines) + "\n"
    (out / (NAME + ".xml")).write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
