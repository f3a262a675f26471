#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets (bitmap, Save, speech text,
models): small, valid inputs of each kind and a few near misses. Run from
anywhere; the files are committed, this script says how they were made."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    path = os.path.join(HERE, folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- bitmaps

def bmp(width, height, bpp, pixels, palette=b"", compression=0, info_size=40, top_down=False):
    offset = 14 + info_size + len(palette)
    info = struct.pack("<IiiHHIIiiII", info_size, width, -height if top_down else height, 1, bpp,
                       compression, len(pixels), 2835, 2835, len(palette) // 4, 0)
    info += b"\0" * (info_size - len(info))
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return header + info + palette + pixels


def rows(width, height, bpp, value):
    stride = ((width * bpp + 31) // 32) * 4
    return b"".join(bytes((value(x, y) & 255 for x in range(stride))) for y in range(height))


write("corpus_bitmap", "rgb24_3x2", bmp(3, 2, 24, rows(3, 2, 24, lambda x, y: (x * 40 + y * 7) & 255)))
write("corpus_bitmap", "rgb24_top_down", bmp(2, 2, 24, rows(2, 2, 24, lambda x, y: x * 50), top_down=True))
write("corpus_bitmap", "rgba32_2x2", bmp(2, 2, 32, rows(2, 2, 32, lambda x, y: 255 - x * 9)))
grey = b"".join(struct.pack("BBBB", i * 16, i * 16, i * 16, 0) for i in range(16))
write("corpus_bitmap", "pal4_4x2", bmp(4, 2, 4, rows(4, 2, 4, lambda x, y: (x * 3 + y) & 255), grey))
write("corpus_bitmap", "pal8_3x3", bmp(3, 3, 8, rows(3, 3, 8, lambda x, y: (x + y) % 16), grey))
write("corpus_bitmap", "mono_9x2", bmp(9, 2, 1, rows(9, 2, 1, lambda x, y: 0xA5), grey[:8]))
# RLE8: a run of 4, an absolute run of 3, end of line, end of bitmap.
rle = bytes([4, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 5, 0, 0, 0, 1])
write("corpus_bitmap", "rle8_4x2", bmp(4, 2, 8, rle, grey, compression=1))
write("corpus_bitmap", "cut_header", bmp(3, 2, 24, rows(3, 2, 24, lambda x, y: 1))[:30])
write("corpus_bitmap", "core_header_12", b"BM" + struct.pack("<IHHI", 26 + 6, 0, 0, 26) +
      struct.pack("<IHHHH", 12, 1, 1, 1, 24) + b"\x10\x20\x30\0")

# ---------------------------------------------------------------- Save

for name, text in [("level_3", b"3\r\n"), ("spaces_then_2", b" \t\r\n2"), ("empty", b""),
                   ("negative", b"-2147483648\r\n"), ("largest", b"2147483647"), ("too_large", b"2147483648"),
                   ("word", b"level3\r\n"), ("long_zeros", b"0" * 32 + b"7"), ("sign_only", b"+")]:
    write("corpus_save", name, text)

# ---------------------------------------------------------------- speech text
# First byte: 1 = read the tags, 0 = plain text.

for name, text in [
        ("demo_phrase", b"\x01<pitch middle = '-200'/> <rate absspeed='-15'/> NU-CHeE Muzikki POGgNAaLi"),
        ("plain", b"\x00Hello World"),
        ("nested", b"\x01<pitch absmiddle='5'><rate speed='3'>a <silence msec='10'/> b</rate></pitch> c"),
        ("entities", b"\x01&lt;tag&gt; &amp; &quot;q&quot; &#65; &#x42;"),
        ("broken_tags", b"\x01<rate absspeed='x'/><pitch middle=/>< <> </>"),
        ("volume_emph", b"\x01<volume level='50'>x</volume><emph>y</emph><spell>abc</spell>")]:
    write("corpus_sapi_text", name, text)

# ---------------------------------------------------------------- models
# First byte: 0 = B3D, 1 = MD2.

def chunk(tag, body):
    return tag + struct.pack("<i", len(body)) + body


def b3d():
    texs = chunk(b"TEXS", b"skin.png\0" + struct.pack("<ii5f", 1, 2, 0, 0, 1, 1, 0))
    brus = chunk(b"BRUS", struct.pack("<i", 1) + b"brush\0" + struct.pack("<5fiii", 1, 1, 1, 1, 0, 1, 0, 0))
    verts = b"".join(struct.pack("<3f2f", *v) for v in [(0, 0, 0, 0, 0), (1, 0, 0, 1, 0), (0, 1, 0, 0, 1)])
    vrts = chunk(b"VRTS", struct.pack("<iii", 0, 1, 2) + verts)
    tris = chunk(b"TRIS", struct.pack("<i", 0) + struct.pack("<3i", 0, 1, 2))
    mesh = chunk(b"MESH", struct.pack("<i", -1) + vrts + tris)
    anim = chunk(b"ANIM", struct.pack("<iif", 0, 2, 10.0))
    keys = chunk(b"KEYS", struct.pack("<i", 1) + struct.pack("<i3f", 1, 0, 0, 0) + struct.pack("<i3f", 2, 0, 1, 0))
    bone = chunk(b"BONE", struct.pack("<if", 0, 1.0))
    child = chunk(b"NODE", b"bone\0" + struct.pack("<10f", 0, 0, 0, 1, 1, 1, 1, 0, 0, 0) + bone + keys)
    node = chunk(b"NODE", b"root\0" + struct.pack("<10f", 0, 0, 0, 1, 1, 1, 1, 0, 0, 0) + mesh + anim + child)
    return chunk(b"BB3D", struct.pack("<i", 1) + texs + brus + node)


def md2():
    skins = b"skin.pcx".ljust(64, b"\0")
    st = struct.pack("<6h", 0, 0, 8, 0, 0, 8)
    tris = struct.pack("<6H", 0, 1, 2, 0, 1, 2)
    frame = struct.pack("<6f", 1, 1, 1, 0, 0, 0) + b"stand01".ljust(16, b"\0") + bytes(
        [0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0])
    glcmds = struct.pack("<i", 0)
    ofs = 68
    layout = []
    for part in (skins, st, tris, frame, glcmds):
        layout.append(ofs)
        ofs += len(part)
    header = b"IDP2" + struct.pack("<16i", 8, 8, 8, len(frame), 1, 3, 3, 1, 1, 1, *layout, ofs)
    return header + skins + st + tris + frame + glcmds


write("corpus_model", "b3d_small", b"\0" + b3d())
write("corpus_model", "md2_small", b"\1" + md2())
write("corpus_model", "b3d_cut", b"\0" + b3d()[:60])
write("corpus_model", "md2_cut", b"\1" + md2()[:100])
