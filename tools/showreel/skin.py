"""The layout of sydney.bmp, shared by the picture and the model writers.

The skin is a grid of flat colour blocks; each part of the MD2 figure maps
all its corners to the middle of one block, so an unlit edge shows that
block's exact colour. Every colour keeps a strong red channel: the demo
draws the red hit triangle with this texture, and red times a dark texel
would vanish. None is red itself, so the triangle stays the only red thing
on her.
"""

SKIN_SIZE = 256
SKIN_BLOCK = 64

# name -> (block column, block row, colour)
SKIN_BLOCKS = {
    "skin": (0, 0, (236, 188, 150)),
    "hat": (1, 0, (250, 214, 72)),
    "band": (2, 0, (220, 130, 230)),
    "dress": (3, 0, (240, 150, 200)),
    "shirt": (0, 1, (250, 250, 235)),
    "shoes": (1, 1, (190, 150, 110)),
    "hair": (2, 1, (220, 180, 60)),
    "belt": (3, 1, (190, 150, 255)),
}
