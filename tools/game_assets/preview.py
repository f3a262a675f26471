"""Mock screenshots of the game, made from the generated files alone.

They imitate what the game draws: 68.8 pixels per unit, colour keys, alpha
test 50 with smoothing for scenery and alpha test 100 with nearest pixels for
figures, later objects over earlier ones, the player on top, the score text
at (600, 10); and the menu with the buttons darkened by gamma 0.2 and added
onto the background. For looking at the art only; nothing ships from here.
"""

import os

from PIL import Image, ImageChops, ImageDraw, ImageFont

W, H = 688, 446
PX = 68.8
HUD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf"


def _keyed(img, key):
    rgba = img.convert("RGBA")
    px = rgba.load()
    for y in range(rgba.height):
        for x in range(rgba.width):
            if px[x, y][:3] == key:
                px[x, y] = (0, 0, 0, 0)
    return rgba


class Sprites:
    def __init__(self, image_dir):
        self.dir = image_dir
        self.cache = {}

    def get(self, name, size, smooth):
        k = (name, size, smooth)
        if k not in self.cache:
            img = Image.open(os.path.join(self.dir, name + ".bmp")).convert("RGB")
            if smooth:  # scenery: key from the bottom-right pixel, filtered, alpha test 50
                rgba = _keyed(img, img.getpixel((img.width - 1, img.height - 1)))
                out = rgba.resize(size, Image.BOX if size[0] < img.width else Image.BILINEAR)
                a = out.getchannel("A").point(lambda v: 255 if v >= 128 else 0)
            else:       # figures: key from the bottom-left pixel, nearest, alpha test 100
                rgba = _keyed(img, img.getpixel((0, img.height - 1)))
                out = rgba.resize(size, Image.NEAREST)
                a = out.getchannel("A").point(lambda v: 255 if v == 255 else 0)
            out.putalpha(a)
            self.cache[k] = out
        return self.cache[k]


def _to_screen(x, y, cam_y):
    return 344 + x * PX, 223 - (y - cam_y) * PX


def world_shot(image_dir, elements, player, cam_y, t, points, path, background=(212, 208, 200)):
    """elements as (kind, x, y, type); passers-by have walked for t seconds."""
    sprites = Sprites(image_dir)
    shot = Image.new("RGB", (W, H), background)
    objs = []
    for kind, x, y, typ in elements:
        if kind == "CITIZEN":
            objs.append(("citizen", x, y - 0.5 * t, 1, 1, False))
        elif kind == "LIGHT":
            objs.append(("Lantern", x, y, 2, 2.5, True))
        elif kind == "GRASS":
            objs.append(("trava", x, y, 1, 1, True))
        else:
            objs.append(("asflt%d" % typ, x, y, 1, 1, True))
    objs.append(("alkash", player[0], player[1], 1, 1, False))
    for name, x, y, w, h, smooth in objs:
        sx, sy = _to_screen(x, y, cam_y)
        left, top = round(sx - w * PX / 2), round(sy - h * PX / 2)
        right, bottom = round(sx + w * PX / 2), round(sy + h * PX / 2)
        if right < 0 or left > W or bottom < 0 or top > H:
            continue
        spr = sprites.get(name, (right - left, bottom - top), smooth)
        shot.paste(spr, (left, top), spr)
    d = ImageDraw.Draw(shot)
    d.text((600, 10), str(points), font=ImageFont.truetype(HUD_FONT, 16), fill=(255, 255, 255))
    shot.save(path)


def _gamma5(img):
    return img.point(lambda c: round(255 * (c / 255) ** 5))


def menu_shot(image_dir, path, active=None):
    """The menu; active is the index of the button under the mouse, if any."""
    gui = os.path.join(image_dir, "gui")
    shot = Image.open(os.path.join(gui, "back.bmp")).convert("RGB").resize((W, H))
    font = ImageFont.truetype(HUD_FONT, 16)
    captions = ["НОВАЯ ИГРА/ПРОДОЛЖИТЬ", "ВЫХОД"]
    for i, cy in enumerate((198, 260.5)):
        name = "buttonActiv.bmp" if active == i else "button.bmp"
        btn = Image.open(os.path.join(gui, name)).convert("RGB")
        key = btn.getpixel((0, btn.height - 1))
        lit = _gamma5(btn)
        mask = _keyed(btn, key).getchannel("A")
        lit = Image.composite(lit, Image.new("RGB", lit.size), mask)
        left, top = 344 - 200, int(cy - 25)
        region = shot.crop((left, top, left + 400, top + 50))
        shot.paste(ImageChops.add(region, lit), (left, top))
        ImageDraw.Draw(shot).text((left + 45, cy - 25 + 12.5), captions[i], font=font,
                                  fill=(255, 255, 255))
    shot.save(path)
