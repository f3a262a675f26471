"""The player (a drunk seen from behind) and a passer-by (seen from the front).

Both are 32 x 32 art pixels on a magenta key; the game takes the key from the
bottom-left pixel, so that corner stays background.
"""

from .pixels import (BAG, BOTTLE, BOTTLE_LIGHT, BUBBLE, CAP, COAT, EYE, HAIR,
                     HAT, LABEL, MAGENTA, MOUTH, OUTLINE, SCARF, SHOE, SKIN,
                     SKIN_SHADE, STRIPE, TRACK, TROUSERS, canvas, hline, outline,
                     put, shear_rows, vline)

SIZE = 32


def alkash():
    img, d = canvas(SIZE, SIZE)
    dark, mid, light = TRACK
    # legs: the left one planted, the right one lifted mid-stagger
    d.rectangle([11, 21, 14, 28], fill=mid)
    d.rectangle([17, 21, 20, 26], fill=dark)
    vline(img, 11, 22, 28, STRIPE)
    vline(img, 20, 22, 26, STRIPE)
    d.rectangle([10, 29, 14, 30], fill=SHOE)
    d.rectangle([17, 27, 21, 28], fill=SHOE)
    # tracksuit jacket, back view, lit from the upper left
    d.polygon([(10, 11), (21, 11), (22, 13), (21, 21), (10, 21), (9, 13)], fill=mid)
    d.polygon([(16, 12), (21, 12), (22, 13), (21, 20), (17, 20)], fill=dark)
    d.rectangle([11, 12, 13, 16], fill=light)
    hline(img, 10, 21, 21, dark)
    hline(img, 12, 19, 11, dark)  # collar
    # left arm hangs out for balance
    d.polygon([(9, 12), (10, 14), (7, 20), (5, 19)], fill=mid)
    d.line([(9, 13), (6, 19)], fill=STRIPE)
    d.rectangle([4, 20, 6, 21], fill=SKIN)
    # right arm raised with the bottle
    d.polygon([(21, 12), (23, 12), (26, 9), (24, 8)], fill=dark)
    d.line([(22, 12), (25, 9)], fill=STRIPE)
    d.rectangle([24, 7, 26, 8], fill=SKIN)
    d.rectangle([24, 3, 26, 6], fill=BOTTLE)   # body of the bottle
    put(img, 25, 2, BOTTLE)                   # neck
    put(img, 25, 1, BOTTLE_LIGHT)
    vline(img, 24, 3, 5, BOTTLE_LIGHT)
    hline(img, 25, 26, 5, LABEL)
    # head from behind: cap, ears, hair and neck
    d.ellipse([11, 1, 20, 9], fill=CAP[1])
    d.rectangle([11, 6, 20, 7], fill=CAP[0])  # band
    hline(img, 13, 16, 2, CAP[2])
    hline(img, 12, 15, 3, CAP[2])
    put(img, 10, 7, SKIN)
    put(img, 10, 8, SKIN_SHADE)
    put(img, 21, 7, SKIN)
    put(img, 21, 8, SKIN_SHADE)
    hline(img, 12, 19, 8, HAIR)
    hline(img, 13, 18, 9, HAIR)
    hline(img, 13, 18, 10, SKIN)
    put(img, 18, 10, SKIN_SHADE)
    # the whole body leans right: he is swaying
    img = shear_rows(img, MAGENTA, lambda y: (29 - y) // 9 if y < 29 else 0)
    outline(img, MAGENTA)
    # bubbles rising on the other side say the rest
    for x, y in [(6, 9), (7, 9), (5, 10), (8, 10), (5, 11), (8, 11), (6, 12), (7, 12),
                 (3, 5), (2, 6), (4, 6), (3, 7)]:
        put(img, x, y, BUBBLE)
    return img


def citizen():
    img, d = canvas(SIZE, SIZE)
    shade, mid, light = COAT
    # legs and shoes, one foot forward (walking towards the viewer)
    d.rectangle([12, 26, 14, 29], fill=TROUSERS)
    d.rectangle([17, 26, 19, 28], fill=TROUSERS)
    d.rectangle([11, 30, 14, 30], fill=SHOE)
    d.rectangle([17, 29, 20, 29], fill=SHOE)
    # long coat, widening to the hem
    d.polygon([(11, 11), (20, 11), (22, 26), (9, 26)], fill=mid)
    d.polygon([(17, 12), (20, 11), (22, 26), (18, 26)], fill=shade)
    d.polygon([(11, 12), (13, 12), (12, 25), (10, 25)], fill=light)
    hline(img, 10, 21, 19, BAG[0])  # belt
    for y in (14, 17, 22):
        put(img, 15, y, OUTLINE)
    vline(img, 16, 12, 26, shade)
    # arms at the sides, a bag in the right hand
    d.rectangle([8, 12, 9, 21], fill=mid)
    d.rectangle([22, 12, 23, 20], fill=shade)
    d.rectangle([8, 22, 9, 22], fill=SKIN)
    d.rectangle([22, 21, 23, 21], fill=SKIN)
    d.rectangle([22, 22, 27, 27], fill=BAG[1])
    hline(img, 22, 27, 27, BAG[0])
    vline(img, 27, 22, 27, BAG[0])
    put(img, 24, 21, BAG[0])
    put(img, 25, 21, BAG[0])
    # scarf
    d.rectangle([12, 10, 19, 11], fill=SCARF[1])
    d.rectangle([17, 12, 18, 15], fill=SCARF[0])
    # face
    d.rectangle([12, 5, 19, 9], fill=SKIN)
    vline(img, 19, 5, 9, SKIN_SHADE)
    put(img, 13, 7, EYE)
    put(img, 17, 7, EYE)
    hline(img, 15, 16, 9, MOUTH)
    # hat: crown and brim
    d.rectangle([12, 1, 19, 3], fill=HAT[1])
    hline(img, 12, 19, 3, HAT[0])
    hline(img, 10, 21, 4, HAT[0])
    hline(img, 13, 17, 1, HAT[1])
    outline(img, MAGENTA)
    return img
