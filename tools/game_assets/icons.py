"""Desktop icons of the game and of its showreel, from the game's own art.

Both show the player figure, doubled, on a rounded tile of 64 x 64 art
pixels: the game's on the evening street of the menu, the showreel's on a
strip of film. 128 and 256 are whole-number enlargements (nearest), so the
pixel art stays crisp; 16, 32 and 48 are box-filtered down from 64.
"""

from PIL import Image, ImageDraw

from . import figures, menu
from .pixels import MAGENTA, OUTLINE

ART = 64
SIZES = (16, 32, 48, 64, 128, 256)
FILM = (18, 16, 24)
FILM_HOLE = (214, 208, 186)
FILM_FRAME = (52, 38, 78)


def _figure():
    """The player, doubled, with its key colour as transparency."""
    hero = figures.alkash().resize((ART, ART), Image.NEAREST).convert("RGBA")
    px = hero.load()
    for y in range(ART):
        for x in range(ART):
            if px[x, y][:3] == MAGENTA:
                px[x, y] = (0, 0, 0, 0)
    return hero


def _rounded(img, radius=10):
    """Clears the corners outside a rounded square and draws its rim."""
    mask = Image.new("L", img.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, ART - 1, ART - 1], radius, fill=255)
    out = Image.new("RGBA", img.size, (0, 0, 0, 0))
    out.paste(img, (0, 0), mask)
    ImageDraw.Draw(out).rounded_rectangle([0, 0, ART - 1, ART - 1], radius, outline=OUTLINE + (255,))
    return out


def _street():
    """The menu's night scene around the road home, at half its size."""
    scene = menu.night_scene()
    left = menu.VANISH_X - ART
    view = scene.crop((left, scene.height - 2 * ART, left + 2 * ART, scene.height))
    return view.resize((ART, ART), Image.NEAREST).convert("RGBA")


def _film():
    img = Image.new("RGBA", (ART, ART), FILM + (255,))
    d = ImageDraw.Draw(img)
    d.rectangle([9, 4, ART - 10, ART - 5], fill=FILM_FRAME + (255,))
    for y in range(4, ART - 4, 8):
        for x in (3, ART - 6):
            d.rectangle([x, y, x + 2, y + 3], fill=FILM_HOLE + (255,))
    return img


def _icon(background):
    art = background.copy()
    art.alpha_composite(_figure())
    return _rounded(art)


def game_icon():
    return _icon(_street())


def showreel_icon():
    return _icon(_film())


def sizes(art):
    """The picture at every size the icon theme gets, as {size: image}."""
    out = {}
    for size in SIZES:
        if size >= ART:
            out[size] = art.resize((size, size), Image.NEAREST)
        else:
            out[size] = art.resize((size, size), Image.BOX)
    return out
