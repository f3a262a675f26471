"""Writes the demo's two animated figures: sydney.md2 and ninja.b3d.

usage: models.py OUTPUT_DIR

sydney.md2: a woman in a sun hat, drawn by the demo as a textured wire
frame, with 40 frames of a breathing stand loop named stand01..stand40.
Every part's texture coordinates sit in the middle of one flat colour block
of sydney.bmp (see pictures.py), so an unlit edge shows that block's exact
colour.

ninja.b3d: a ninja in black with a sword, coloured per vertex, whose arms
and head are moved by bone keys over 20 frames.

Both are placed inside their files so that, with the node transforms the
demo applies, they stand in view of the camera and its first pick ray lands
on the MD2 figure; main() checks that and fails otherwise.
"""
import math
import struct
import sys
from pathlib import Path

import mesh
import scene
from mesh import box, lathe, rotate_x, rotate_y
from md2_normals import MD2_NORMALS
from skin import SKIN_BLOCK, SKIN_BLOCKS, SKIN_SIZE

# ---------------------------------------------------------------- sydney

SYDNEY_FRAMES = 40
HAT_PIVOT = (0.0, 6.7, 0.0)
HAT_TILT = 15.0  # degrees, tipped back
HAT_TOP = (0.0, 7.05, 0.0)  # the middle of the hat's top before the tilt


def sydney_parts():
    """The figure in its own space: feet at y 0, facing +z, 7 units tall."""
    parts = []
    for side in (-1, 1):
        x = 0.36 * side
        parts.append(box("legs", "shoes", (x - 0.17, 0.0, -0.22), (x + 0.17, 0.26, 0.42)))
        parts.append(lathe("legs", "skin", [(0.26, 0.16, 0.17), (1.5, 0.21, 0.22), (2.7, 0.27, 0.28)],
                           centre=(x, 0.0, 0.0)))
    parts.append(lathe("torso", "dress",
                       [(2.4, 1.05, 0.8), (3.0, 0.86, 0.62), (3.7, 0.66, 0.44), (3.9, 0.62, 0.42)]))
    parts.append(lathe("torso", "belt", [(3.9, 0.62, 0.42), (4.1, 0.62, 0.42)]))
    parts.append(lathe("torso", "shirt",
                       [(4.1, 0.62, 0.42), (4.9, 0.74, 0.48), (5.5, 0.86, 0.46), (5.75, 0.55, 0.34)]))
    parts.append(lathe("head", "skin", [(5.7, 0.17, 0.17), (6.05, 0.17, 0.17)]))
    parts.append(lathe("head", "skin",
                       [(6.0, 0.18, 0.2), (6.15, 0.36, 0.4), (6.5, 0.41, 0.45), (6.75, 0.34, 0.38)]))
    parts.append(lathe("head", "hair",
                       [(6.1, 0.4, 0.44), (6.4, 0.45, 0.49), (6.68, 0.4, 0.44)], centre=(0.0, 0.0, -0.08)))
    # A boater, tipped back: its flat top catches the light, which sits
    # behind her, and the first pick ray lands on it.
    hat = [
        lathe("head", "hat", [(6.64, 1.0, 1.0), (6.7, 1.02, 1.02)], sides=12),
        lathe("head", "band", [(6.7, 0.5, 0.5), (6.84, 0.5, 0.5)], sides=8),
        lathe("head", "hat", [(6.84, 0.5, 0.5), (HAT_TOP[1], 0.48, 0.48)], sides=8),
    ]
    for piece in hat:
        parts.append(piece.transformed(lambda p: rotate_x(p, -HAT_TILT, pivot=HAT_PIVOT)))
    for side, segment in ((-1, "arm_l"), (1, "arm_r")):
        x = 0.98 * side
        parts.append(lathe(segment, "shirt", [(4.9, 0.19, 0.19), (5.62, 0.22, 0.22)], centre=(x, 0.0, 0.0)))
        parts.append(lathe(segment, "skin", [(3.45, 0.15, 0.15), (4.9, 0.17, 0.17)], centre=(x, 0.0, 0.0)))
        parts.append(lathe(segment, "skin", [(3.05, 0.1, 0.12), (3.2, 0.15, 0.16), (3.45, 0.15, 0.15)],
                           centre=(x, 0.0, 0.0)))
    return parts


def sydney_pose(frame):
    """A function that moves a point of a segment to its place in a frame."""
    phase = 2.0 * math.pi * frame / SYDNEY_FRAMES
    breath = 0.03 * math.sin(phase)
    sway = 1.0 * math.sin(phase)

    def torso(p):
        return rotate_x((p[0], p[1] + breath, p[2]), sway, pivot=(0.0, 2.6, 0.0))

    def segment_fn(segment):
        if segment == "legs":
            return lambda p: p
        if segment == "torso":
            return torso
        if segment == "head":
            return lambda p: torso(rotate_y(p, 6.0 * math.sin(phase), pivot=(0.0, 5.8, 0.0)))
        if segment == "arm_l":
            return lambda p: torso(rotate_x(p, 5.0 * math.sin(phase), pivot=(-0.98, 5.5, 0.0)))
        if segment == "arm_r":
            return lambda p: torso(rotate_x(p, -5.0 * math.sin(phase), pivot=(0.98, 5.5, 0.0)))
        raise KeyError(segment)

    return segment_fn


# She stands a little behind the camera's look-at point, on the line of
# sight seen from above, facing the camera.
SYDNEY_BEHIND_TARGET = 20.0


def facing_camera_degrees(feet_world, extra=0.0):
    to_camera = (scene.CAMERA_POSITION[0] - feet_world[0], scene.CAMERA_POSITION[2] - feet_world[2])
    nx, nz = scene.direction_to_node(to_camera)
    return math.degrees(math.atan2(nx, nz)) + extra


def place(node, feet_world, turn_degrees):
    origin = scene.world_to_node(node, feet_world)

    def fn(p):
        return mesh.add(rotate_y(p, turn_degrees), origin)

    return fn


def sydney_feet_world():
    """Her feet, so that the middle of her hat's top lies on the pick ray."""
    start, end = scene.pick_ray()
    d = mesh.normalize(mesh.sub(end, start))
    horizontal = mesh.normalize((d[0], 0.0, d[2]))
    x = scene.CAMERA_TARGET[0] + horizontal[0] * SYDNEY_BEHIND_TARGET
    z = scene.CAMERA_TARGET[2] + horizontal[2] * SYDNEY_BEHIND_TARGET
    feet = (x, 0.0, z)
    for _ in range(4):  # the hat's tilt moves its top a little sideways
        placement = place(scene.MD2_NODE, feet, facing_camera_degrees(feet))
        top = scene.node_to_world(scene.MD2_NODE,
                                  placement(rotate_x(HAT_TOP, -HAT_TILT, pivot=HAT_PIVOT)))
        t = math.hypot(top[0] - start[0], top[2] - start[2]) / math.hypot(d[0], d[2])
        ray_y = start[1] + d[1] * t
        feet = (feet[0], feet[1] + ray_y - top[1], feet[2])
    return feet


def sydney_frames():
    """Per frame: the list of posed parts in the MD2 node's space."""
    parts = sydney_parts()
    for part in parts:
        mesh.check_closed_and_outward(part)
    feet = sydney_feet_world()
    placement = place(scene.MD2_NODE, feet, facing_camera_degrees(feet))
    frames = []
    for f in range(SYDNEY_FRAMES):
        pose = sydney_pose(f)
        frames.append([part.transformed(lambda p, fn=pose(part.segment): placement(fn(p))) for part in parts])
    return frames


def nearest_normal_index(n):
    """MD2 stores normals as an index into the fixed table, in file axes."""
    file_n = (n[0], n[2], n[1])
    return max(range(len(MD2_NORMALS)), key=lambda i: mesh.dot(MD2_NORMALS[i], file_n))


def write_md2(path, frames):
    paints = sorted({part.paint for part in frames[0]})
    texcoords = []
    paint_texcoord = {}
    for paint in paints:
        col, row, _ = SKIN_BLOCKS[paint]
        paint_texcoord[paint] = len(texcoords)
        texcoords.append((col * SKIN_BLOCK + SKIN_BLOCK // 2, row * SKIN_BLOCK + SKIN_BLOCK // 2))

    triangles = []
    base = 0
    for part in frames[0]:
        t = paint_texcoord[part.paint]
        for a, b, c in part.triangles:
            triangles.append((base + a, base + b, base + c, t, t, t))
        base += len(part.positions)
    vertex_count = base
    frame_size = 40 + 4 * vertex_count
    if vertex_count > 2048 or frame_size > 8320:
        raise ValueError("too many vertices for an MD2 file: %d" % vertex_count)

    frame_blobs = []
    for index, parts in enumerate(frames):
        # File axes: x, then the engine's z, then the engine's y (up).
        points = [(p[0], p[2], p[1]) for part in parts for p in part.positions]
        normals = [nearest_normal_index(n) for part in parts for n in part.vertex_normals()]
        lo = [min(p[k] for p in points) for k in range(3)]
        hi = [max(p[k] for p in points) for k in range(3)]
        step = [(hi[k] - lo[k]) / 255.0 or 1.0 for k in range(3)]
        blob = struct.pack("<3f3f16s", *step, *lo, ("stand%02d" % (index + 1)).encode())
        for p, n in zip(points, normals):
            blob += struct.pack("<4B", *(int(round((p[k] - lo[k]) / step[k])) for k in range(3)), n)
        frame_blobs.append(blob)

    skin_name = struct.pack("<64s", b"sydney.bmp")
    st_blob = b"".join(struct.pack("<2h", s, t) for s, t in texcoords)
    tri_blob = b"".join(struct.pack("<6H", *tri) for tri in triangles)
    header_size = 68
    off_skins = header_size
    off_st = off_skins + len(skin_name)
    off_tris = off_st + len(st_blob)
    off_frames = off_tris + len(tri_blob)
    off_end = off_frames + frame_size * len(frames)
    header = struct.pack("<4s16i", b"IDP2", 8, SKIN_SIZE, SKIN_SIZE, frame_size, 1, vertex_count,
                         len(texcoords), len(triangles), 0, len(frames), off_skins, off_st, off_tris,
                         off_frames, off_end, off_end)
    path.write_bytes(header + skin_name + st_blob + tri_blob + b"".join(frame_blobs))


# ---------------------------------------------------------------- ninja

NINJA_COLOURS = {
    "cloth": (0.14, 0.14, 0.19),
    "sash": (0.78, 0.1, 0.1),
    "skin": (0.87, 0.69, 0.55),
    "blade": (0.8, 0.82, 0.86),
    "hilt": (0.35, 0.22, 0.1),
}
NINJA_KEYS = 21  # key frames 1..21: the engine sees 20 frames
NINJA_SHOULDER_R = (0.95, 5.35, 0.0)
NINJA_SHOULDER_L = (-0.95, 5.35, 0.0)
NINJA_NECK = (0.0, 5.7, 0.0)


def ninja_parts():
    """The ninja in its own space: feet at y 0, facing +z, 6.7 units tall."""
    parts = []
    for side in (-1, 1):
        x = 0.38 * side
        parts.append(box("body", "cloth", (x - 0.18, 0.0, -0.2), (x + 0.18, 0.22, 0.4)))
        parts.append(lathe("body", "cloth", [(0.22, 0.2, 0.2), (1.4, 0.26, 0.26), (2.8, 0.33, 0.33)],
                           sides=6, centre=(x, 0.0, 0.0)))
    parts.append(lathe("body", "cloth", [(2.6, 0.78, 0.5), (3.4, 0.72, 0.46)], sides=6))
    parts.append(lathe("body", "sash", [(3.4, 0.74, 0.48), (3.75, 0.74, 0.48)], sides=6))
    parts.append(lathe("body", "cloth", [(3.75, 0.72, 0.46), (4.8, 0.86, 0.5), (5.4, 0.95, 0.48),
                                         (5.65, 0.5, 0.32)], sides=6))
    parts.append(box("body", "sash", (0.55, 3.3, -0.55), (0.75, 4.9, -0.45)))  # a scabbard on the back
    parts.append(lathe("head", "cloth", [(5.6, 0.2, 0.2), (5.9, 0.22, 0.22)], sides=6))
    parts.append(lathe("head", "cloth", [(5.85, 0.3, 0.34), (6.1, 0.4, 0.44), (6.5, 0.42, 0.45),
                                         (6.75, 0.3, 0.32), (6.85, 0.0, 0.0)], sides=8))
    parts.append(lathe("head", "sash", [(6.45, 0.44, 0.47), (6.56, 0.44, 0.47)], sides=8))
    parts.append(box("head", "skin", (-0.3, 6.22, 0.3), (0.3, 6.38, 0.46)))  # the eye slit
    for shoulder, segment in ((NINJA_SHOULDER_L, "arm_l"), (NINJA_SHOULDER_R, "arm_r")):
        x = shoulder[0]
        parts.append(lathe(segment, "cloth", [(3.3, 0.17, 0.17), (4.5, 0.2, 0.2), (5.5, 0.24, 0.24)],
                           sides=6, centre=(x, 0.0, 0.0)))
        parts.append(lathe(segment, "skin", [(2.95, 0.13, 0.15), (3.3, 0.16, 0.17)], sides=6,
                           centre=(x, 0.0, 0.0)))
    # The sword in the right fist, pointing forward and a little down.
    hand = (NINJA_SHOULDER_R[0], 3.12, 0.0)
    hilt = box("arm_r", "hilt", (-0.06, -0.06, -0.35), (0.06, 0.06, 0.3))
    guard = box("arm_r", "sash", (-0.16, -0.04, 0.3), (0.16, 0.04, 0.36))
    blade = box("arm_r", "blade", (-0.03, -0.09, 0.36), (0.03, 0.09, 3.0))
    for piece in (hilt, guard, blade):
        parts.append(piece.transformed(lambda p: mesh.add(rotate_x(p, 15.0), hand)))
    return parts


def ninja_arm_r_degrees(key):
    """The sword arm: raised from the side to the front and back again."""
    return -55.0 * (1.0 - math.cos(2.0 * math.pi * key / (NINJA_KEYS - 1))) / 2.0


def ninja_arm_l_degrees(key):
    return 10.0 * math.sin(2.0 * math.pi * key / (NINJA_KEYS - 1))


def ninja_head_degrees(key):
    return 20.0 * math.sin(2.0 * math.pi * key / (NINJA_KEYS - 1))


def ninja_bones():
    """name, segment, pivot, axis, angle per key index (0-based)."""
    return [
        ("arm_r", "arm_r", NINJA_SHOULDER_R, (1.0, 0.0, 0.0), ninja_arm_r_degrees),
        ("arm_l", "arm_l", NINJA_SHOULDER_L, (1.0, 0.0, 0.0), ninja_arm_l_degrees),
        ("head", "head", NINJA_NECK, (0.0, 1.0, 0.0), ninja_head_degrees),
    ]


NINJA_FEET_WORLD = (-50.0, -75.0, -20.0)
NINJA_TURN = -30.0  # beyond facing the camera: a three-quarter view towards her


def ninja_model():
    """Parts and bones in the B3D node's space (placement baked in)."""
    parts = ninja_parts()
    for part in parts:
        mesh.check_closed_and_outward(part)
    turn = facing_camera_degrees(NINJA_FEET_WORLD, NINJA_TURN)
    placement = place(scene.B3D_NODE, NINJA_FEET_WORLD, turn)
    placed = [part.transformed(placement) for part in parts]
    bones = []
    for name, segment, pivot, axis, angle in ninja_bones():
        # The turn about Y carries the bone's axis with it.
        axis_placed = rotate_y(axis, turn)
        bones.append((name, segment, placement(pivot), axis_placed, angle))
    return placed, bones


def rotate_axis(p, axis, degrees, pivot):
    """Rotation about an arbitrary axis, same sense as mesh.rotate_x/y/z."""
    a = math.radians(degrees)
    v = mesh.sub(p, pivot)
    k = mesh.normalize(axis)
    c, s = math.cos(a), math.sin(a)
    # Rodrigues' formula; positive angles turn y->z, z->x, x->y as above.
    kxv = mesh.cross(k, v)
    r = mesh.add(mesh.add(mesh.scale(v, c), mesh.scale(kxv, s)), mesh.scale(k, mesh.dot(k, v) * (1 - c)))
    return mesh.add(r, pivot)


def ninja_posed(parts, bones, key):
    by_segment = {segment: (pivot, axis, angle) for _, segment, pivot, axis, angle in bones}
    out = []
    for part in parts:
        if part.segment in by_segment:
            pivot, axis, angle = by_segment[part.segment]
            out.append(part.transformed(lambda p, pv=pivot, ax=axis, d=angle(key): rotate_axis(p, ax, d, pv)))
        else:
            out.append(part)
    return out


def chunk(tag, payload):
    return tag + struct.pack("<i", len(payload)) + payload


def cstr(text):
    return text.encode() + b"\0"


def key_rotation(axis, degrees):
    """A B3D rotation key (w, x, y, z) for rotate_axis(.., axis, degrees, ..).

    The engine reads (w, x, y, z) into its quaternion and turns the other
    way round from the usual right-handed reading, hence the minus sign.
    """
    a = math.radians(degrees) / 2.0
    return (math.cos(a), -math.sin(a) * axis[0], -math.sin(a) * axis[1], -math.sin(a) * axis[2])


def write_b3d(path, parts, bones):
    vertices = b""
    triangles = b""
    base = 0
    segment_vertices = {}
    for part in parts:
        colour = NINJA_COLOURS[part.paint]
        for p, n in zip(part.positions, part.vertex_normals()):
            vertices += struct.pack("<3f3f4f", *p, *n, *colour, 1.0)
        for a, b, c in part.triangles:
            triangles += struct.pack("<3i", base + a, base + b, base + c)
        segment_vertices.setdefault(part.segment, []).extend(range(base, base + len(part.positions)))
        base += len(part.positions)

    # Normals and colours per vertex, no texture coordinates.
    vrts = chunk(b"VRTS", struct.pack("<3i", 3, 0, 0) + vertices)
    tris = chunk(b"TRIS", struct.pack("<i", 0) + triangles)
    mesh_chunk = chunk(b"MESH", struct.pack("<i", 0) + vrts + tris)
    anim = chunk(b"ANIM", struct.pack("<iif", 0, NINJA_KEYS - 1, 10.0))

    bone_nodes = b""
    for name, segment, pivot, axis, angle in bones:
        weights = b"".join(struct.pack("<if", v, 1.0) for v in segment_vertices[segment])
        keys = b""
        for k in range(NINJA_KEYS):
            keys += struct.pack("<i3f4f", k + 1, *pivot, *key_rotation(axis, angle(k)))
        body = cstr(name) + struct.pack("<3f3f4f", *pivot, 1.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0)
        body += chunk(b"BONE", weights) + chunk(b"KEYS", struct.pack("<i", 1 | 4) + keys)
        bone_nodes += chunk(b"NODE", body)

    root = cstr("ninja") + struct.pack("<3f3f4f", 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0)
    root_node = chunk(b"NODE", root + mesh_chunk + anim + bone_nodes)
    # One brush: white, colours from the vertices (fx 2), lit as usual.
    brus = chunk(b"BRUS", struct.pack("<i", 0) + cstr("ninja") + struct.pack("<5f2i", 1, 1, 1, 1, 0, 1, 2))
    body = struct.pack("<i", 1) + brus + root_node
    path.write_bytes(b"BB3D" + struct.pack("<i", len(body)) + body)


# ---------------------------------------------------------------- checks


def world_triangles(label, node, parts):
    for part in parts:
        for a, b, c in part.triangles:
            yield ((label, part.paint), *(scene.node_to_world(node, part.positions[i]) for i in (a, b, c)))


def screen_box(node, parts):
    xs, ys = [], []
    for part in parts:
        for p in part.positions:
            sx, sy = scene.to_screen(scene.node_to_world(node, p))
            xs.append(sx)
            ys.append(sy)
    return min(xs), min(ys), max(xs), max(ys)


def check_scene(sydney, ninja_parts_placed, bones):
    """Fails unless every frame's pick ray meets the MD2 figure first."""
    ninja_poses = [ninja_posed(ninja_parts_placed, bones, k) for k in range(NINJA_KEYS)]
    report = []
    for f, parts in enumerate(sydney):
        for ninja in ninja_poses[:: 5 if f else 1]:
            triangles = list(world_triangles("md2", scene.MD2_NODE, parts))
            triangles += list(world_triangles("b3d", scene.B3D_NODE, ninja))
            hit = scene.nearest_hit(triangles)
            if hit is None or hit[1] != ("md2", "hat"):
                raise SystemExit("frame %d: the pick ray does not meet the MD2 figure's hat first" % f)
            light = scene.light_factor(*hit[2])
            if light < 0.4:
                raise SystemExit("frame %d: the hit triangle would be dark (light %.2f)" % (f, light))
        if f == 0:
            report.append("pick ray meets the MD2 figure's hat at %.1f along the ray, light %.2f"
                          % (hit[0] * 1000.0, light))
    w, h = scene.WINDOW
    for label, node, poses in (("md2", scene.MD2_NODE, sydney), ("b3d", scene.B3D_NODE, ninja_poses)):
        boxes = [screen_box(node, parts) for parts in poses]
        x0 = min(b[0] for b in boxes)
        y0 = min(b[1] for b in boxes)
        x1 = max(b[2] for b in boxes)
        y1 = max(b[3] for b in boxes)
        if x0 < 0 or y0 < 0 or x1 > w or y1 > h:
            raise SystemExit("%s figure leaves the view: %.0f,%.0f .. %.0f,%.0f" % (label, x0, y0, x1, y1))
        report.append("%s on screen: %.0f,%.0f .. %.0f,%.0f" % (label, x0, y0, x1, y1))
    return report


def main():
    out = Path(sys.argv[1])
    sydney = sydney_frames()
    ninja_placed, bones = ninja_model()
    report = check_scene(sydney, ninja_placed, bones)
    write_md2(out / "sydney.md2", sydney)
    write_b3d(out / "ninja.b3d", ninja_placed, bones)
    if "-v" in sys.argv:
        print("\n".join(report))


if __name__ == "__main__":
    main()
