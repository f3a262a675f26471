"""Small low-poly mesh kit for the demo's two figures.

Coordinates are the engine's: left-handed, Y up. Every triangle is listed
clockwise seen from outside, so (p1-p0) x (p2-p0) points out; that is what
the engine draws as a front face in both model formats.

A figure is a list of parts. Each part owns its own vertices (one normal per
face: the figures are flat shaded), a tag that says which body segment moves
it, and a tag for its colour.
"""
import math


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def normalize(a):
    length = math.sqrt(dot(a, a))
    return (a[0] / length, a[1] / length, a[2] / length)


def rotate_x(p, degrees, pivot=(0.0, 0.0, 0.0)):
    a = math.radians(degrees)
    x, y, z = sub(p, pivot)
    c, s = math.cos(a), math.sin(a)
    return add((x, y * c - z * s, y * s + z * c), pivot)


def rotate_y(p, degrees, pivot=(0.0, 0.0, 0.0)):
    a = math.radians(degrees)
    x, y, z = sub(p, pivot)
    c, s = math.cos(a), math.sin(a)
    return add((x * c + z * s, y, -x * s + z * c), pivot)


def rotate_z(p, degrees, pivot=(0.0, 0.0, 0.0)):
    a = math.radians(degrees)
    x, y, z = sub(p, pivot)
    c, s = math.cos(a), math.sin(a)
    return add((x * c - y * s, x * s + y * c, z), pivot)


class Part:
    """Flat-shaded triangles of one piece of a figure."""

    def __init__(self, segment, paint):
        self.segment = segment
        self.paint = paint
        self.positions = []
        self.triangles = []

    def add_polygon(self, points):
        """A convex polygon, clockwise seen from outside, as a triangle fan."""
        base = len(self.positions)
        self.positions.extend(points)
        for i in range(1, len(points) - 1):
            self.triangles.append((base, base + i, base + i + 1))

    def face_normal(self, triangle):
        p0, p1, p2 = (self.positions[i] for i in triangle)
        return normalize(cross(sub(p1, p0), sub(p2, p0)))

    def vertex_normals(self):
        """One normal per vertex: the normal of the face that owns it."""
        normals = [None] * len(self.positions)
        for tri in self.triangles:
            n = self.face_normal(tri)
            for i in tri:
                normals[i] = n
        return normals

    def transformed(self, fn):
        part = Part(self.segment, self.paint)
        part.positions = [fn(p) for p in self.positions]
        part.triangles = list(self.triangles)
        return part


def lathe(segment, paint, rings, sides=8, centre=(0.0, 0.0, 0.0), cap_bottom=True, cap_top=True):
    """A closed solid around a vertical axis.

    rings: (y, radius_x, radius_z) from bottom to top. Each band between two
    rings becomes quads, the first and last ring become flat caps.
    """
    part = Part(segment, paint)

    def ring_point(ring, k):
        y, rx, rz = ring
        a = 2.0 * math.pi * (k + 0.5) / sides
        return (centre[0] + rx * math.cos(a), centre[1] + y, centre[2] + rz * math.sin(a))

    for lower, upper in zip(rings, rings[1:]):
        for k in range(sides):
            a0, a1 = ring_point(lower, k), ring_point(lower, k + 1)
            b0, b1 = ring_point(upper, k), ring_point(upper, k + 1)
            # Angle grows from +x towards +z, which is to the right when seen
            # from outside: up, right, down is clockwise.
            quad = [a0, b0, b1, a1]
            if _collapsed(quad):
                quad = [p for i, p in enumerate(quad) if p not in quad[:i]]
                if len(quad) < 3:
                    continue
            part.add_polygon(quad)
    if cap_bottom and (rings[0][1] > 0 or rings[0][2] > 0):
        part.add_polygon([ring_point(rings[0], k) for k in range(sides)])
    if cap_top and (rings[-1][1] > 0 or rings[-1][2] > 0):
        part.add_polygon([ring_point(rings[-1], k) for k in reversed(range(sides))])
    return part


def _collapsed(quad):
    return len(set(quad)) < 4


def box(segment, paint, lo, hi):
    """An axis-aligned box from corner lo to corner hi."""
    x0, y0, z0 = lo
    x1, y1, z1 = hi
    part = Part(segment, paint)
    part.add_polygon([(x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)])  # -z
    part.add_polygon([(x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (x0, y0, z1)])  # +z
    part.add_polygon([(x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0)])  # -x
    part.add_polygon([(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)])  # +x
    part.add_polygon([(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)])  # +y
    part.add_polygon([(x0, y0, z1), (x0, y0, z0), (x1, y0, z0), (x1, y0, z1)])  # -y
    return part


def check_closed_and_outward(part):
    """Every face normal must point away from the part's centroid."""
    c = scale(
        (sum(p[0] for p in part.positions), sum(p[1] for p in part.positions),
         sum(p[2] for p in part.positions)), 1.0 / len(part.positions))
    for tri in part.triangles:
        p0 = part.positions[tri[0]]
        centre = scale(add(add(p0, part.positions[tri[1]]), part.positions[tri[2]]), 1.0 / 3.0)
        if dot(part.face_normal(tri), sub(centre, c)) <= 0:
            raise ValueError("inward face in part %s/%s" % (part.segment, part.paint))
