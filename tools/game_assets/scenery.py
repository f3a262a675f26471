"""Street tiles (asphalt kinds, grass) and the street lantern.

Every asphalt kind is drawn on the same seamless base texture, so any tile
continues into any neighbour without a seam. Tiles are 32 x 32 art pixels,
the lantern 64 x 80 (2 x 2.5 units); all are stored SCENERY_SCALE times
larger. The game keys scenery by its bottom-right texel: opaque tiles get a
unique near-copy of the neighbouring colour there (see key_bottom_right),
the lantern has its dark background there.
"""

import math
import random

from PIL import Image

from .pixels import (ASPHALT, ASPHALT_GRIT, ASPHALT_PIT, CRACK, CRACK_EDGE,
                     FLOWER_WHITE, FLOWER_YELLOW, GRASS, GRASS_BLADE, GRASS_DARK,
                     GUTTER, IRON, KERB_JOINT, KERB_LIGHT, KERB_SIDE, KERB_TOP,
                     LAMP_CORE, LAMP_EDGE, LAMP_GLASS, LAMP_RAY, OUTLINE, PAINT,
                     PAINT_WORN, SCENERY_SCALE, TAR, hline, key_bottom_right,
                     put, upscale, vline)

T = 32  # art pixels per tile side

# Background of the lantern: dark like its outline, so that the soft edge the
# game's linear filtering leaves around it reads as outline, not as a fringe.
LANTERN_KEY = (6, 6, 10)


def _toroidal_noise(rng, size, blur_passes):
    """Random field that wraps around on both axes, values 0..1."""
    v = [[rng.random() for _ in range(size)] for _ in range(size)]
    for _ in range(blur_passes):
        v = [[(v[y][x] * 4 + v[y][(x + 1) % size] + v[y][x - 1] + v[(y + 1) % size][x]
               + v[y - 1][x]) / 8 for x in range(size)] for y in range(size)]
    lo = min(min(r) for r in v)
    hi = max(max(r) for r in v)
    return [[(c - lo) / (hi - lo) for c in r] for r in v]


def _quantize(value, tones):
    return tones[min(len(tones) - 1, int(value * len(tones)))]


def asphalt_base():
    rng = random.Random(1001)
    coarse = _toroidal_noise(rng, T, 2)
    img = Image.new("RGB", (T, T))
    for y in range(T):
        for x in range(T):
            v = coarse[y][x] * 0.75 + rng.random() * 0.25
            c = _quantize(v, ASPHALT)
            r = rng.random()
            if r < 0.035:
                c = ASPHALT_GRIT
            elif r < 0.07:
                c = ASPHALT_PIT
            img.putpixel((x, y), c)
    return img


def _crack(img, rng, x, y, length, heading):
    for _ in range(length):
        put(img, x, y, CRACK)
        if rng.random() < 0.5:
            put(img, x + 1, y, CRACK_EDGE)
        heading += (rng.random() - 0.5) * 1.1
        x = min(T - 3, max(2, round(x + math.cos(heading))))
        y = min(T - 3, max(2, round(y + math.sin(heading))))


def cracked(base):
    img = base.copy()
    rng = random.Random(2002)
    _crack(img, rng, 6, 5, 16, 0.9)
    _crack(img, rng, 13, 13, 9, -0.3)
    _crack(img, rng, 20, 20, 10, 1.9)
    return img


def kerb(base, side):
    """Asphalt with a row of kerb stones (8 art px = a quarter unit) at one side.

    Stones are half a unit long, so the joints line up from tile to tile.
    """
    img = base.copy()
    for y in range(T):
        for i in range(10):
            x = i if side == "left" else T - 1 - i
            if i < 8:
                c = KERB_TOP
                if i == 0 or y % 16 == 1:
                    c = KERB_LIGHT
                if y % 16 == 0:
                    c = KERB_JOINT
            elif i == 8:
                c = KERB_SIDE
            else:
                c = GUTTER
            img.putpixel((x, y), c)
    return img


def _paint(img, rng, x, y):
    img.putpixel((x, y), PAINT_WORN if rng.random() < 0.18 else PAINT)


def centre_line(base, side):
    """Half of a dashed centre line: two tiles side by side make the whole line.

    The dash is half a unit long and centred in the tile, so it repeats along
    the road with even gaps.
    """
    img = base.copy()
    rng = random.Random(3003 if side == "left" else 3004)
    xs = (T - 2, T - 1) if side == "left" else (0, 1)
    for y in range(8, 24):
        for x in xs:
            _paint(img, rng, x, y)
    return img


def zebra(base):
    """Crossing stripes; the 16-pixel period continues across neighbouring tiles."""
    img = base.copy()
    rng = random.Random(4004)
    for y in range(T):
        for x in range(T):
            if 4 <= x % 16 < 12:
                _paint(img, rng, x, y)
    return img


def manhole(base):
    img = base.copy()
    cx = cy = 15.5
    for y in range(T):
        for x in range(T):
            r = math.hypot(x - cx, y - cy)
            if r < 8.6:
                c = IRON[2] if r >= 7.4 else IRON[1]
                if r < 7.4 and (x + y) % 4 == 0:
                    c = IRON[0]
                if r < 7.4 and x - y in (-6, -5) and r > 2:
                    c = IRON[3]
                img.putpixel((x, y), c)
            elif r < 9.6:
                img.putpixel((x, y), IRON[0])
    return img


def asphalt_tiles():
    """Asphalt pictures by number: Image/asflt<n>.bmp."""
    base = asphalt_base()
    tiles = {
        1: base.copy(),               # plain
        2: cracked(base),
        3: kerb(base, "left"),        # kerb on the tile's left side (left edge of the road)
        4: kerb(base, "right"),
        5: centre_line(base, "left"),  # left half of the centre line
        6: centre_line(base, "right"),
        7: zebra(base),
        8: manhole(base),
    }
    return {n: key_bottom_right(upscale(img, SCENERY_SCALE)) for n, img in tiles.items()}


def grass():
    rng = random.Random(5005)
    coarse = _toroidal_noise(rng, T, 3)
    img = Image.new("RGB", (T, T))
    for y in range(T):
        for x in range(T):
            v = coarse[y][x] * 0.6 + rng.random() * 0.4
            img.putpixel((x, y), _quantize(v, GRASS))
    for _ in range(40):  # blades: a light tip over a dark foot
        x, y = int(rng.random() * T), int(rng.random() * T)
        img.putpixel((x, y), GRASS_BLADE)
        img.putpixel((x, (y + 1) % T), GRASS_DARK)
    for colour, count in ((FLOWER_YELLOW, 3), (FLOWER_WHITE, 2)):
        for _ in range(count):
            x, y = 2 + int(rng.random() * (T - 4)), 2 + int(rng.random() * (T - 4))
            img.putpixel((x, y), colour)
    return key_bottom_right(upscale(img, SCENERY_SCALE))


def lantern():
    """An old cast-iron street lamp; its foot is the bottom-centre of the picture."""
    w, h = 64, 80
    img = Image.new("RGB", (w, h), LANTERN_KEY)
    dark, mid, light, shine = IRON
    cx = 32  # the post spans x 30..33
    # plinth and foot
    for y in range(73, 80):
        half = 5 if y >= 77 else 4
        hline(img, cx - half, cx + half - 1, y, mid)
        put(img, cx - half, y, light)
        put(img, cx + half - 1, y, dark)
    hline(img, cx - 5, cx + 4, 77, light)
    for y in range(66, 73):
        hline(img, cx - 3, cx + 2, y, mid)
        put(img, cx - 3, y, light)
        put(img, cx + 2, y, dark)
    # post with two rings
    for y in range(24, 66):
        put(img, cx - 2, y, light)
        put(img, cx - 1, y, mid)
        put(img, cx, y, mid)
        put(img, cx + 1, y, dark)
    for y in (44, 45, 62, 63):
        hline(img, cx - 3, cx + 2, y, mid)
        put(img, cx - 3, y, shine if y % 2 == 0 else light)
        put(img, cx + 2, y, dark)
    # bracket under the lamp
    hline(img, cx - 6, cx + 5, 23, mid)
    hline(img, cx - 5, cx + 4, 24, dark)
    put(img, cx - 7, 22, mid)
    put(img, cx + 6, 22, mid)
    # lamp: glass widening upwards, frame, roof and finial
    for y in range(11, 23):
        half = 4 + (22 - y) // 4
        hline(img, cx - half, cx + half - 1, y, LAMP_GLASS)
        put(img, cx - half, y, LAMP_EDGE)
        put(img, cx + half - 1, y, LAMP_EDGE)
    for y in range(13, 20):
        hline(img, cx - 2, cx + 1, y, LAMP_CORE)
    vline(img, cx - 1, 11, 22, LAMP_EDGE)  # frame bars
    hline(img, cx - 7, cx + 6, 10, dark)
    for y in range(5, 10):
        half = 2 + (y - 5) * 3 // 2
        hline(img, cx - half, cx + half - 1, y, mid)
        put(img, cx - half, y, light)
    hline(img, cx - 1, cx, 3, mid)
    hline(img, cx - 1, cx, 4, mid)
    put(img, cx - 1, 2, light)
    # a few short rays of light around the lamp
    for angle in range(0, 360, 45):
        if angle in (90,):
            continue  # the post is below
        a = math.radians(angle)
        for r in (12, 13, 14):
            x = round(cx - 0.5 + r * math.cos(a))
            y = round(16 - r * math.sin(a) * 0.9)
            put(img, x, y, LAMP_RAY)
    # outline around the iron and the glass, not around the rays
    src = img.copy()
    for y in range(h):
        for x in range(w):
            if src.getpixel((x, y)) != LANTERN_KEY:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if 0 <= nx < w and 0 <= ny < h:
                    c = src.getpixel((nx, ny))
                    if c not in (LANTERN_KEY, LAMP_RAY):
                        img.putpixel((x, y), OUTLINE)
                        break
    return upscale(img, SCENERY_SCALE)
