#!/usr/bin/python3
"""Makes every picture and level of the street game; run from anywhere.

    tools/make_game_assets.py                 write assets/, main/res/splash.bmp
                                              and the desktop icons in dist/icons/
                                              (the Windows one in dist/windows/)
    tools/make_game_assets.py --preview DIR   also write mock screenshots to DIR

Needs Debian's python3 with PIL (python3-pil). The output is the same on
every run: fixed seeds, no dates in any file.
"""

import argparse
import os
import sys

from PIL import Image

from game_assets import figures, icons, levels, menu, preview, scenery
from game_assets.pixels import MAGENTA, save_bmp
from game_assets.scenery import LANTERN_KEY

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(REPO, "assets")
IMAGE = os.path.join(ASSETS, "Image")
# The game asks for both "Image\gui\..." and "Image\GUI\..."; its file lookup
# ignores case, so one folder serves both.
GUI = os.path.join(IMAGE, "gui")
SPLASH = os.path.join(REPO, "main", "res", "splash.bmp")
ICONS = os.path.join(REPO, "dist", "icons", "hicolor")
WINDOWS_ICON = os.path.join(REPO, "dist", "windows", "alkash-street.ico")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def bmp(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    save_bmp(img, path)


def make_pictures():
    bmp(figures.alkash(), os.path.join(IMAGE, "alkash.bmp"))
    bmp(figures.citizen(), os.path.join(IMAGE, "citizen.bmp"))
    bmp(scenery.grass(), os.path.join(IMAGE, "trava.bmp"))
    bmp(scenery.lantern(), os.path.join(IMAGE, "Lantern.bmp"))
    for n, img in scenery.asphalt_tiles().items():
        bmp(img, os.path.join(IMAGE, "asflt%d.bmp" % n))
    bmp(menu.background(), os.path.join(GUI, "back.bmp"))
    bmp(menu.button(), os.path.join(GUI, "button.bmp"))
    bmp(menu.button_active(), os.path.join(GUI, "buttonActiv.bmp"))
    os.makedirs(os.path.dirname(SPLASH), exist_ok=True)
    menu.splash().save(SPLASH, format="BMP")


def make_icons():
    for name, art in (("alkash-street", icons.game_icon()), ("alkash-street-showreel", icons.showreel_icon())):
        for size, img in icons.sizes(art).items():
            path = os.path.join(ICONS, "%dx%d" % (size, size), "apps", name + ".png")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            # PIL writes no time or other varying chunk into a PNG
            img.save(path, format="PNG")
    # The Windows launcher's icon: the game's, every size drawn as above.
    game = icons.sizes(icons.game_icon())
    ico_sizes = [(n, n) for n in (16, 32, 48, 256)]
    game[256].save(WINDOWS_ICON, format="ICO", sizes=ico_sizes,
                   append_images=[game[n] for n in (16, 32, 48)])


def make_levels():
    all_elements = {}
    for n in range(1, 5):
        elements = levels.level_elements(n)
        write(os.path.join(ASSETS, "level%d" % n), levels.level_text(elements))
        people = [e for e in elements if e[0] == levels.CITIZEN]
        hits, frames = levels.straight_up_contacts(people)
        best = levels.free_walk_time(people, levels.PLAYER_START[0])
        print("level%d: %d elements, %d passers-by; straight up touches %d (%d frames at 60 fps); "
              "clean way in %.1f s" % (n, len(elements), len(people), hits, frames, best))
        all_elements[n] = elements
    write(os.path.join(ASSETS, "Save"), b"1\r\n")
    return all_elements


def _header(path):
    with open(path, "rb") as f:
        head = f.read(54)
    return (head[:2], int.from_bytes(head[14:18], "little"), int.from_bytes(head[22:26], "little", signed=True),
            int.from_bytes(head[28:30], "little"), int.from_bytes(head[30:34], "little"))


def verify():
    """Reads the files back and checks what the game relies on."""
    def check(ok, what):
        if not ok:
            sys.exit("make_game_assets: " + what)

    for root, _, files in os.walk(IMAGE):
        for name in files:
            path = os.path.join(root, name)
            magic, hsize, height, bpp, comp = _header(path)
            check((magic, hsize, bpp, comp) == (b"BM", 40, 24, 0) and height > 0,
                  "%s is not a 24-bit bottom-up BI_RGB BMP" % path)
    magic, hsize, height, bpp, comp = _header(SPLASH)
    splash = Image.open(SPLASH)
    check((magic, hsize, bpp, comp) == (b"BM", 40, 8, 0) and splash.size == (400, 400)
          and len(splash.getpalette()) == 256 * 3, "splash is not 400 x 400 with 256 colours")

    def load(name):
        return Image.open(os.path.join(IMAGE, name + ".bmp")).convert("RGB")

    def count(img, colour):
        return dict((c, n) for n, c in img.getcolors(img.width * img.height)).get(colour, 0)

    tiles = ["trava"] + ["asflt%d" % n for n in scenery_numbers()]
    for name in tiles:
        img = load(name)
        key = img.getpixel((img.width - 1, img.height - 1))
        check(count(img, key) == 1, "%s: its key colour must be its corner texel only" % name)
    lamp = load("Lantern")
    check(lamp.size == (256, 320) and lamp.getpixel((255, 319)) == LANTERN_KEY,
          "Lantern: wrong size or key")
    check(lamp.getpixel((128, 319)) != LANTERN_KEY, "Lantern: its foot must be at the bottom")
    for name in ("alkash", "citizen"):
        img = load(name)
        check(img.size == (32, 32) and img.getpixel((0, 31)) == MAGENTA, name + ": key")
        check(count(img, MAGENTA) < 32 * 32 * 3 // 4, name + ": figure too small")
    for name in ("button", "buttonActiv"):
        img = Image.open(os.path.join(GUI, name + ".bmp")).convert("RGB")
        check(img.size == (400, 50) and img.getpixel((0, 49)) == (0, 0, 0), name + ": key")
    back = Image.open(os.path.join(GUI, "back.bmp"))
    check(back.size == (688, 446), "back.bmp size")


def scenery_numbers():
    return sorted(scenery.asphalt_tiles().keys())


def make_previews(out_dir, all_elements):
    os.makedirs(out_dir, exist_ok=True)
    preview.menu_shot(IMAGE, os.path.join(out_dir, "menu.png"))
    preview.menu_shot(IMAGE, os.path.join(out_dir, "menu_hover.png"), active=0)
    for n, elements in all_elements.items():
        # the first frame of the level, and a moment 8 s in, a little off the middle
        preview.world_shot(IMAGE, elements, (0.5, -10), -8, 0, 0,
                           os.path.join(out_dir, "level%d_start.png" % n))
        preview.world_shot(IMAGE, elements, (-0.6, -2), 0, 8, 432 - 100 * n,
                           os.path.join(out_dir, "level%d_mid.png" % n))
    Image.open(SPLASH).convert("RGB").resize((687, 447)).save(os.path.join(out_dir, "splash.png"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", metavar="DIR", help="also write mock screenshots here")
    args = parser.parse_args()
    make_pictures()
    make_icons()
    all_elements = make_levels()
    verify()
    if args.preview:
        make_previews(args.preview, all_elements)


if __name__ == "__main__":
    main()
