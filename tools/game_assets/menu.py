"""Menu background, the two button pictures and the splash picture.

The background and the splash are one night scene, drawn at half size (one
art pixel = 2 window pixels, about the world's 2.15) and enlarged. The menu's
buttons are drawn by the game additively after gamma 0.2 (each channel c
becomes 255 * (c / 255) ** 5), so they are designed as the light they should
add and stored through the inverse curve; black adds nothing and is their
colour key (bottom-left pixel).
"""

import math
import random

from PIL import Image, ImageDraw, ImageFont

from . import figures
from .pixels import LAMP_CORE, LAMP_GLASS, MAGENTA

TITLE = "Дорога домой"
TITLE_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
W, H = 688, 446
HW, HH = W // 2, H // 2          # the scene is drawn at half size
HORIZON = 150                    # half-size Y of the far end of the road
VANISH_X = 172

SKY_TOP = (10, 12, 30)
SKY_LOW = (52, 38, 78)
BUILDING = [(22, 22, 38), (28, 28, 46)]
WINDOW_LIT = (232, 190, 96)
WINDOW_DIM = (70, 62, 58)
ROAD = (44, 46, 56)
ROAD_EDGE = (120, 118, 112)
GRASS_NIGHT = (22, 46, 30)
TITLE_FILL = (255, 214, 110)
TITLE_EDGE = (30, 18, 20)

# Where the buttons sit (full-size window pixels): the scene stays calm there.
BUTTONS_BOX = (130, 160, 558, 300)


def _lerp(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def _sky(img, rng):
    px = img.load()
    bands = 7
    for y in range(HORIZON):
        t = y / HORIZON
        for x in range(HW):
            # banded gradient with a checker dither between bands: pixel-art sky
            b = t * bands
            level = int(b) + (1 if (b - int(b)) > 0.5 and (x + y) % 2 == 0 else 0)
            px[x, y] = _lerp(SKY_TOP, SKY_LOW, min(1.0, level / bands))
    for _ in range(90):
        x, y = int(rng.random() * HW), int(rng.random() * (HORIZON - 40))
        px[x, y] = (200, 200, 220) if rng.random() < 0.7 else (255, 246, 200)
    for x, y in [(40, 20), (120, 12), (250, 50), (300, 16)]:
        for dx, dy in ((0, 0), (1, 0), (-1, 0), (0, 1), (0, -1)):
            px[x + dx, y + dy] = (255, 250, 220)
    # a crescent moon
    for y in range(8, 40):
        for x in range(282, 318):
            if math.hypot(x - 300, y - 24) < 13 and math.hypot(x - 306, y - 20) >= 12:
                px[x, y] = (238, 228, 180)


def _buildings(img, rng):
    d = ImageDraw.Draw(img)
    x = -4
    while x < HW:
        w = 30 + int(rng.random() * 34)
        top = HORIZON - 34 - int(rng.random() * 34)
        colour = BUILDING[int(rng.random() * 2)]
        d.rectangle([x, top, x + w - 2, HORIZON], fill=colour)
        for wy in range(top + 4, HORIZON - 4, 6):
            for wx in range(x + 3, x + w - 5, 5):
                r = rng.random()
                if r < 0.22:
                    d.rectangle([wx, wy, wx + 2, wy + 2], fill=WINDOW_LIT)
                elif r < 0.5:
                    d.rectangle([wx, wy, wx + 2, wy + 2], fill=WINDOW_DIM)
        x += w


def _road(img):
    px = img.load()
    for y in range(HORIZON, HH):
        t = (y - HORIZON) / (HH - HORIZON)
        half = 3 + t * 150
        for x in range(HW):
            dx = abs(x - VANISH_X)
            if dx < half - 2:
                c = ROAD
                if dx < 1 + t * 2 and int((1 / (t + 0.08)) * 3) % 2 == 0:
                    c = (190, 186, 168)  # centre dashes shrinking into the distance
            elif dx < half:
                c = ROAD_EDGE
            else:
                c = _lerp((16, 34, 24), GRASS_NIGHT, t)
            px[x, y] = c


def _glow(img, cx, cy, radius, colour, strength):
    px = img.load()
    for y in range(max(0, int(cy - radius)), min(img.height, int(cy + radius) + 1)):
        for x in range(max(0, int(cx - radius)), min(img.width, int(cx + radius) + 1)):
            r = math.hypot(x - cx, y - cy) / radius
            if r < 1:
                k = strength * (1 - r) ** 2
                k = round(k * 4) / 4  # stepped, like the rest of the art
                p = px[x, y]
                px[x, y] = tuple(min(255, round(p[i] + colour[i] * k)) for i in range(3))


def _lanterns(img):
    d = ImageDraw.Draw(img)
    for side in (-1, 1):
        for t in (0.12, 0.3, 0.62, 1.05):
            y = HORIZON + t * (HH - HORIZON)
            x = VANISH_X + side * (6 + t * 162)
            height = 8 + t * 70
            thick = max(1, round(t * 3))
            d.rectangle([x - thick / 2, y - height, x + thick / 2, y], fill=(16, 16, 24))
            head = max(1, round(t * 5))
            _glow(img, x, y - height, 6 + t * 28, (255, 190, 90), 0.7)
            d.rectangle([x - head, y - height - head * 1.6, x + head, y - height + head * 0.4],
                        fill=LAMP_GLASS)
            if head > 2:
                d.rectangle([x - 1, y - height - head, x + 1, y - height], fill=LAMP_CORE)


def _calm(img, box):
    """Darkens the buttons' area, softly towards its edges."""
    x0, y0, x1, y1 = (v // 2 for v in box)
    px = img.load()
    for y in range(max(0, y0 - 6), min(HH, y1 + 6)):
        for x in range(max(0, x0 - 6), min(HW, x1 + 6)):
            inside = min(x - x0, x1 - x, y - y0, y1 - y)
            k = 0.75 if inside >= 0 else 0.75 * (1 + inside / 6)
            k = round(k * 8) / 8
            p = px[x, y]
            px[x, y] = tuple(round(p[i] * (1 - k) + (8, 8, 18)[i] * k) for i in range(3))


def _title(img, size, y):
    font = ImageFont.truetype(TITLE_FONT, size)
    d = ImageDraw.Draw(img)
    w = d.textlength(TITLE, font=font)
    x = (img.width - w) / 2
    d.text((x + 2, y + 3), TITLE, font=font, fill=(6, 4, 10), stroke_width=2, stroke_fill=(6, 4, 10))
    d.text((x, y), TITLE, font=font, fill=TITLE_FILL, stroke_width=2, stroke_fill=TITLE_EDGE)


def _hard_edges(img):
    """Keeps the half-size art to a crisp palette look after text anti-aliasing."""
    return img.quantize(colors=96, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE).convert("RGB")


def night_scene(calm_box=None):
    rng = random.Random(6006)
    img = Image.new("RGB", (HW, HH))
    _sky(img, rng)
    _buildings(img, rng)
    _road(img)
    _lanterns(img)
    if calm_box:
        _calm(img, calm_box)
    # the hero walks away from us, down the middle of the road
    hero = figures.alkash()
    hero = hero.resize((64, 64), Image.NEAREST)
    mask = Image.new("L", hero.size, 0)
    hp, mp = hero.load(), mask.load()
    for y in range(hero.height):
        for x in range(hero.width):
            if hp[x, y] != MAGENTA:
                mp[x, y] = 255
    img.paste(hero, (VANISH_X - 30, HH - 66), mask)
    return img


def background():
    img = night_scene(BUTTONS_BOX)
    img = _hard_edges(img).resize((W, H), Image.NEAREST)
    _title(img, 54, 40)
    return img


def splash():
    """400 x 400, 256 colours. The game stretches it over 687 x 447, so it is
    composed at that shape and squeezed here: once stretched it looks right."""
    img = night_scene()
    img = _hard_edges(img).resize((W, H), Image.NEAREST)
    _title(img, 76, 70)
    img = img.resize((400, 400), Image.BOX)
    pal = img.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    return pal


# ------------------------------------------------------------------ buttons
def _stored(light):
    """The picture value whose gamma-0.2 image is the wanted light."""
    return round(255 * (light / 255) ** 0.2) if light > 0 else 0


def _button(frame, fill_left, fill_right, bullet, glow):
    bw, bh = 400, 50
    light = Image.new("RGB", (bw, bh), (0, 0, 0))
    px = light.load()
    x0, y0, x1, y1, radius = 3, 3, bw - 4, bh - 4, 8

    def inside(x, y, inset):
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return math.hypot(x - cx, y - cy) <= radius - inset

    for y in range(bh):
        for x in range(bw):
            if inside(x, y, 0):
                if not inside(x, y, 2):
                    c = frame
                else:
                    t = (x - x0) / (x1 - x0)
                    c = _lerp(fill_left, fill_right, t)
                    if not inside(x, y, 5):  # inner rim light
                        c = tuple(min(255, c[i] + frame[i] // 4) for i in range(3))
            else:
                # outer glow, fading over three pixels; corners stay black
                cx = min(max(x, x0 + radius), x1 - radius)
                cy = min(max(y, y0 + radius), y1 - radius)
                dist = math.hypot(x - cx, y - cy) - radius
                k = max(0.0, 1 - dist / 3.5) * glow
                c = tuple(round(frame[i] * k) for i in range(3))
            px[x, y] = c
    # a small diamond in front of the caption (which starts 45 px from the left)
    for y in range(bh):
        for x in range(14, 36):
            if abs(x - 25) + abs(y - 24.5) <= 7:
                px[x, y] = bullet
    px[0, bh - 1] = (0, 0, 0)  # the colour key: black, which adds nothing anyway
    return light.point(_stored)


def button():
    return _button(frame=(96, 130, 190), fill_left=(14, 20, 40), fill_right=(4, 6, 14),
                   bullet=(110, 150, 210), glow=0.35)


def button_active():
    return _button(frame=(255, 206, 100), fill_left=(80, 52, 16), fill_right=(20, 12, 4),
                   bullet=(255, 236, 160), glow=0.8)
