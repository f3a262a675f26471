"""Palette and small pixel-art helpers shared by every picture of the game.

The world is drawn at one scale: 32 art pixels per world unit (a unit is
68.8 screen pixels, so an art pixel is about 2 screen pixels). Figures are
stored at that size and enlarged by the game with nearest filtering; tiles
and the lantern are stored four times larger (nearest upscaling), so that the
game's linear filtering and mipmaps keep the art crisp and the one keyed
corner texel of a tile is a sixteenth of an art pixel.
"""

from PIL import Image, ImageDraw

ART_PER_UNIT = 32
SCENERY_SCALE = 4  # stored texels per art pixel for tiles and the lantern

# One palette for the whole game: evening street, cool greys, warm lamp light.
OUTLINE = (22, 20, 28)
MAGENTA = (255, 0, 255)  # colour key of the figures (never used in the art)

ASPHALT = [(50, 52, 60), (57, 59, 67), (64, 66, 74), (72, 74, 82)]
ASPHALT_PIT = (41, 42, 49)
ASPHALT_GRIT = (90, 92, 99)
CRACK = (30, 31, 37)
CRACK_EDGE = (44, 45, 52)
TAR = (38, 39, 45)  # sealed crack / patch
KERB_TOP = (158, 156, 148)
KERB_LIGHT = (184, 182, 172)
KERB_JOINT = (112, 110, 104)
KERB_SIDE = (94, 92, 88)
GUTTER = (36, 37, 43)
PAINT = (214, 208, 186)
PAINT_WORN = (168, 164, 148)
IRON = [(28, 30, 38), (46, 50, 62), (70, 76, 92), (98, 106, 124)]

GRASS = [(36, 72, 42), (44, 86, 48), (54, 100, 54), (66, 114, 60)]
GRASS_DARK = (28, 58, 36)
GRASS_BLADE = (90, 138, 70)
FLOWER_YELLOW = (222, 198, 84)
FLOWER_WHITE = (226, 226, 214)

LAMP_CORE = (255, 244, 196)
LAMP_GLASS = (255, 218, 120)
LAMP_EDGE = (236, 170, 70)
LAMP_RAY = (255, 230, 150)

SKIN = (224, 172, 134)
SKIN_SHADE = (178, 124, 96)
HAIR = (74, 52, 40)
TRACK = [(34, 50, 112), (50, 76, 156), (80, 110, 196)]  # player's tracksuit
STRIPE = (234, 234, 238)
CAP = [(70, 70, 78), (96, 96, 104), (126, 126, 134)]
BOTTLE = (38, 124, 70)
BOTTLE_LIGHT = (146, 216, 162)
LABEL = (222, 200, 120)
SHOE = (54, 42, 36)
BUBBLE = (196, 214, 236)

COAT = [(148, 118, 78), (184, 154, 104), (212, 186, 136)]  # passer-by
HAT = [(58, 40, 30), (82, 58, 42)]
SCARF = [(150, 36, 40), (196, 54, 52)]
TROUSERS = (58, 56, 66)
BAG = [(92, 58, 36), (120, 80, 50)]
EYE = (40, 30, 30)
MOUTH = (150, 86, 76)


def canvas(w, h, fill=MAGENTA):
    img = Image.new("RGB", (w, h), fill)
    return img, ImageDraw.Draw(img)


def put(img, x, y, colour):
    if 0 <= x < img.width and 0 <= y < img.height:
        img.putpixel((x, y), colour)


def hline(img, x0, x1, y, colour):
    for x in range(x0, x1 + 1):
        put(img, x, y, colour)


def vline(img, x, y0, y1, colour):
    for y in range(y0, y1 + 1):
        put(img, x, y, colour)


def outline(img, key, colour=OUTLINE, diagonal=False):
    """Paints every key pixel that touches the figure with the outline colour."""
    src = img.copy()
    w, h = img.size
    steps = [(1, 0), (-1, 0), (0, 1), (0, -1)]
    if diagonal:
        steps += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
    for y in range(h):
        for x in range(w):
            if src.getpixel((x, y)) != key:
                continue
            for dx, dy in steps:
                nx, ny = x + dx, y + dy
                if 0 <= nx < w and 0 <= ny < h and src.getpixel((nx, ny)) != key:
                    img.putpixel((x, y), colour)
                    break


def shear_rows(img, key, shift_of_row):
    """Shifts each row sideways (a leaning figure); uncovered pixels become key."""
    out = Image.new("RGB", img.size, key)
    w, h = img.size
    for y in range(h):
        s = shift_of_row(y)
        for x in range(w):
            c = img.getpixel((x, y))
            if c != key and 0 <= x + s < w:
                out.putpixel((x + s, y), c)
    return out


def upscale(img, factor):
    return img.resize((img.width * factor, img.height * factor), Image.NEAREST)


def unique_near(img, base):
    """A colour one step away from base that the picture does not use yet."""
    used = set(c for _, c in img.getcolors(img.width * img.height))
    for delta in (1, -1, 2, -2, 3, -3):
        for channel in (2, 1, 0):
            c = list(base)
            c[channel] += delta
            if 0 <= c[channel] <= 255 and tuple(c) not in used:
                return tuple(c)
    raise ValueError("no free colour near %r" % (base,))


def key_bottom_right(img):
    """Makes the bottom-right texel the colour key of an opaque tile.

    The game keys out every texel of exactly that colour, so the corner gets a
    colour that differs from its neighbour by one step and occurs nowhere else:
    only that texel turns transparent, and filtering blends in no foreign hue.
    """
    x, y = img.width - 1, img.height - 1
    img.putpixel((x, y), unique_near(img, img.getpixel((x - 1, y))))
    return img


def save_bmp(img, path):
    """24-bit bottom-up BMP with the 40-byte header (what SDL and the game read)."""
    img.convert("RGB").save(path, format="BMP")
