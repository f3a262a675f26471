"""Draws the demo's pictures.

usage: pictures.py OUTPUT_DIR

vorizavu.PNG  a boar at night; black border and background (the demo keys
              the colour of texel (1, 1), and black is also its clear colour)
irrLogo1.jpg  the demo's own logo
contest2.tga  a trophy for the 3D screen's corner
skull1.PNG    a skull for the last screen
particle.tga  a soft round glow for the marker billboard (drawn additively)
sydney.bmp    the MD2 figure's skin: flat colour blocks (see skin.py)

Everything is drawn with plain shapes, so the output is the same on every run.
"""
import math
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

from skin import SKIN_BLOCK, SKIN_BLOCKS, SKIN_SIZE

FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

BOAR_SIZE = (720, 600)
BOAR_KEY = (0, 0, 0)
BOAR_BODY = (112, 74, 46)
BOAR_MANE = (62, 42, 30)
BOAR_SNOUT = (196, 132, 118)
BOAR_TUSK = (240, 232, 200)
BOAR_HOOF = (40, 32, 26)
MOON = (236, 230, 196)
GRASS = (40, 92, 44)


def boar():
    img = Image.new("RGB", BOAR_SIZE, BOAR_KEY)
    d = ImageDraw.Draw(img)
    d.ellipse((520, 50, 640, 170), fill=MOON)
    d.ellipse((555, 80, 575, 100), fill=(214, 208, 176))
    d.ellipse((590, 120, 602, 132), fill=(214, 208, 176))
    # ground and its tufts
    d.ellipse((60, 500, 680, 570), fill=(22, 48, 26))
    for i in range(26):
        x = 80 + i * 22
        h = 18 + (i * 37) % 23
        d.polygon([(x, 540), (x + 6, 540 - h), (x + 12, 540)], fill=GRASS)
    # legs behind the body, then the body
    for x0, shade in ((210, BOAR_MANE), (300, BOAR_MANE), (430, BOAR_BODY), (520, BOAR_BODY)):
        d.polygon([(x0, 380), (x0 + 44, 380), (x0 + 38, 500), (x0 + 8, 500)], fill=shade)
        d.rectangle((x0 + 6, 500, x0 + 40, 520), fill=BOAR_HOOF)
    d.ellipse((170, 220, 600, 440), fill=BOAR_BODY)
    # the bristly mane along the back
    mane = [(190, 270)]
    for i in range(18):
        x = 200 + i * 22
        mane += [(x + 6, 205 - 10 * math.sin(i / 17 * math.pi) - (14 if i % 2 else 0)), (x + 16, 232)]
    mane += [(600, 300), (560, 260), (200, 290)]
    d.polygon(mane, fill=BOAR_MANE)
    # the head, looking left, with ear, eye, snout and tusk
    d.polygon([(230, 250), (120, 330), (70, 372), (78, 402), (150, 410), (260, 400)], fill=BOAR_BODY)
    d.polygon([(196, 262), (178, 208), (228, 252)], fill=BOAR_MANE)
    d.ellipse((52, 366, 96, 408), fill=BOAR_SNOUT)
    d.ellipse((60, 380, 68, 390), fill=BOAR_HOOF)
    d.ellipse((78, 380, 86, 390), fill=BOAR_HOOF)
    d.polygon([(104, 392), (96, 350), (112, 360), (118, 392)], fill=BOAR_TUSK)
    d.ellipse((150, 318, 170, 338), fill=(250, 246, 230))
    d.ellipse((156, 324, 166, 334), fill=BOAR_HOOF)
    # a curly tail
    d.arc((588, 276, 630, 318), 180, 90, fill=BOAR_MANE, width=6)
    return img


LOGO_SIZE = (480, 180)
LOGO_BACK = (24, 34, 84)
LOGO_GOLD = (250, 204, 64)


def logo():
    img = Image.new("RGB", LOGO_SIZE, LOGO_BACK)
    d = ImageDraw.Draw(img)
    # a film strip: dark bands with sprocket holes at top and bottom
    for y0 in (0, 150):
        d.rectangle((0, y0, 480, y0 + 30), fill=(12, 14, 24))
        for x in range(10, 480, 34):
            d.rounded_rectangle((x, y0 + 8, x + 18, y0 + 22), radius=3, fill=(230, 230, 220))
    title = ImageFont.truetype(FONT_BOLD, 62)
    d.text((240, 88), "SHOWREEL", font=title, fill=(120, 90, 20), anchor="mm", stroke_width=3,
           stroke_fill=(120, 90, 20))
    d.text((238, 85), "SHOWREEL", font=title, fill=LOGO_GOLD, anchor="mm")
    small = ImageFont.truetype(FONT_BOLD, 15)
    d.text((240, 132), "a 3D demo in five screens", font=small, fill=(200, 210, 240), anchor="mm")
    return img


CONTEST_SIZE = (160, 120)


def contest():
    img = Image.new("RGB", CONTEST_SIZE, (26, 64, 82))
    d = ImageDraw.Draw(img)
    d.rectangle((3, 3, 156, 116), outline=(240, 210, 90), width=3)
    gold, dark = (244, 196, 48), (176, 128, 24)
    d.pieslice((45, 10, 115, 80), 0, 180, fill=gold)  # the cup
    d.rectangle((45, 10, 115, 45), fill=gold)
    d.arc((28, 18, 58, 50), 90, 270, fill=gold, width=5)  # handles
    d.arc((102, 18, 132, 50), 270, 90, fill=gold, width=5)
    d.rectangle((74, 78, 86, 92), fill=dark)
    d.rectangle((58, 92, 102, 102), fill=gold)
    font = ImageFont.truetype(FONT_BOLD, 20)
    d.text((80, 38), "1", font=font, fill=dark, anchor="mm")
    return img


SKULL_SIZE = (300, 360)
SKULL_BACK = (34, 30, 40)
BONE = (232, 226, 206)
HOLLOW = (18, 14, 20)


def skull():
    img = Image.new("RGB", SKULL_SIZE, SKULL_BACK)
    d = ImageDraw.Draw(img)
    # crossed bones behind
    for a, b in (((40, 250), (260, 340)), ((40, 340), (260, 250))):
        d.line((a, b), fill=BONE, width=18)
        for end in (a, b):
            d.ellipse((end[0] - 16, end[1] - 20, end[0] + 4, end[1]), fill=BONE)
            d.ellipse((end[0] - 4, end[1] - 4, end[0] + 16, end[1] + 16), fill=BONE)
    d.ellipse((50, 30, 250, 230), fill=BONE)  # cranium
    d.rounded_rectangle((95, 180, 205, 280), radius=24, fill=BONE)  # jaw
    d.ellipse((85, 115, 140, 175), fill=HOLLOW)  # eyes
    d.ellipse((160, 115, 215, 175), fill=HOLLOW)
    d.polygon([(150, 185), (136, 218), (164, 218)], fill=HOLLOW)  # nose
    for i in range(6):  # teeth
        x = 106 + i * 15
        d.rectangle((x, 236, x + 11, 262), fill=(250, 248, 236), outline=HOLLOW)
    return img


PARTICLE_SIZE = 64


def particle():
    """A bright small core in a faint warm halo, black at the rim.

    The billboard is drawn additively, so black is invisible; the core is
    kept small so the red hit triangle around it stays red.
    """
    img = Image.new("RGB", (PARTICLE_SIZE, PARTICLE_SIZE))
    px = img.load()
    half = PARTICLE_SIZE / 2.0
    for y in range(PARTICLE_SIZE):
        for x in range(PARTICLE_SIZE):
            r = math.hypot(x + 0.5 - half, y + 0.5 - half) / half
            glow = math.exp(-(r / 0.2) ** 2) + 0.22 * math.exp(-(r / 0.55) ** 2)
            glow *= max(0.0, 1.0 - r) ** 0.5  # reaches black at the rim
            px[x, y] = tuple(int(round(min(1.0, glow) * c)) for c in (255, 236, 190))
    return img


def sydney_skin():
    img = Image.new("RGB", (SKIN_SIZE, SKIN_SIZE))
    d = ImageDraw.Draw(img)
    colours = [colour for _, _, colour in SKIN_BLOCKS.values()]
    used = {(col, row) for col, row, _ in SKIN_BLOCKS.values()}
    for row in range(SKIN_SIZE // SKIN_BLOCK):
        for col in range(SKIN_SIZE // SKIN_BLOCK):
            if (col, row) in used:
                continue
            # Spare blocks repeat the palette, so every texel stays one of its colours.
            colour = colours[(row * 4 + col) % len(colours)]
            d.rectangle((col * SKIN_BLOCK, row * SKIN_BLOCK, (col + 1) * SKIN_BLOCK - 1,
                         (row + 1) * SKIN_BLOCK - 1), fill=colour)
    for col, row, colour in SKIN_BLOCKS.values():
        d.rectangle((col * SKIN_BLOCK, row * SKIN_BLOCK, (col + 1) * SKIN_BLOCK - 1,
                     (row + 1) * SKIN_BLOCK - 1), fill=colour)
    return img


def main():
    out = Path(sys.argv[1])
    boar().save(out / "vorizavu.PNG")
    logo().save(out / "irrLogo1.jpg", quality=92)
    contest().save(out / "contest2.tga")
    skull().save(out / "skull1.PNG")
    particle().save(out / "particle.tga")
    sydney_skin().save(out / "sydney.bmp")


if __name__ == "__main__":
    main()
