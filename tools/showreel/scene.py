"""The demo's 3D scene as the program sets it up, for checking the models.

The figures are placed inside their model files so that, with the node
transforms the demo applies, both stand in front of the camera's start
position and the first pick ray lands on the MD2 figure. This module repeats
the engine's camera maths to prove that at generation time.
"""
import math

from mesh import add, cross, dot, normalize, scale, sub

WINDOW = (725, 683)
CAMERA_POSITION = (33.0, 30.0, -23.0)
CAMERA_TARGET = (0.0, 5.0, 0.0)
FIELD_OF_VIEW = math.pi / 2.5  # the engine's default for a new camera
LIGHT_POSITION = (-60.0, 100.0, 400.0)
LIGHT_RADIUS = 600.0

MD2_NODE = {"position": (0.0, -66.0, 0.0), "scale": 10.0}
B3D_NODE = {"position": (-70.0, -66.0, -60.0), "scale": 10.0}


def node_to_world(node, p):
    """Scale, then the node's rotation of 90 degrees about Y, then move."""
    s = node["scale"]
    x, y, z = scale(p, s)
    return add((z, y, -x), node["position"])


def world_to_node(node, w):
    x, y, z = sub(w, node["position"])
    s = node["scale"]
    return (-z / s, y / s, x / s)


def direction_to_node(d):
    """A horizontal world direction (x, z) expressed in node axes (x, z)."""
    return (-d[1], d[0])


def pick_ray():
    start = CAMERA_POSITION
    direction = normalize(sub(CAMERA_TARGET, start))
    return start, add(start, scale(direction, 1000.0))


def camera_axes():
    forward = normalize(sub(CAMERA_TARGET, CAMERA_POSITION))
    right = normalize(cross((0.0, 1.0, 0.0), forward))
    up = cross(forward, right)
    return right, up, forward


def to_screen(p):
    """Window pixel of a world point, as the engine's perspective projects it."""
    right, up, forward = camera_axes()
    d = sub(p, CAMERA_POSITION)
    h = 1.0 / math.tan(FIELD_OF_VIEW / 2.0)
    w = h / (WINDOW[0] / WINDOW[1])
    zc = dot(d, forward)
    sx = (w * dot(d, right) / zc + 1.0) / 2.0 * WINDOW[0]
    sy = (1.0 - h * dot(d, up) / zc) / 2.0 * WINDOW[1]
    return sx, sy


def ray_triangle(start, end, a, b, c):
    """Distance along the segment to the triangle (either side), or None."""
    d = sub(end, start)
    e1, e2 = sub(b, a), sub(c, a)
    pvec = cross(d, e2)
    det = dot(e1, pvec)
    if abs(det) < 1e-12:
        return None
    inv = 1.0 / det
    tvec = sub(start, a)
    u = dot(tvec, pvec) * inv
    if u < 0.0 or u > 1.0:
        return None
    qvec = cross(tvec, e1)
    v = dot(d, qvec) * inv
    if v < 0.0 or u + v > 1.0:
        return None
    t = dot(e2, qvec) * inv
    if t < 0.0 or t > 1.0:
        return None
    return t


def nearest_hit(triangles):
    """triangles: iterable of (label, a, b, c) in world space."""
    start, end = pick_ray()
    best = None
    for label, a, b, c in triangles:
        t = ray_triangle(start, end, a, b, c)
        if t is not None and (best is None or t < best[0]):
            best = (t, label, (a, b, c))
    return best


def light_factor(a, b, c):
    """How bright the fixed light makes a front face: attenuation times N.L."""
    n = normalize(cross(sub(b, a), sub(c, a)))
    centre = scale(add(add(a, b), c), 1.0 / 3.0)
    to_light = sub(LIGHT_POSITION, centre)
    distance = math.sqrt(dot(to_light, to_light))
    return max(0.0, dot(n, normalize(to_light))) * LIGHT_RADIUS / distance
