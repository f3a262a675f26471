"""The four street levels and a path check that keeps them fair.

Street layout (tile centres, one unit apart, X -5.5 .. 5.5 so that the
10-unit view around camera X 0 is covered with a unit to spare; Y -13.5 ..
9.5 covers every view from the start at Y -10, camera -10, up to the end at
Y 7 with the camera stopped near 4):

    grass | kerb | asphalt | centre line | centre line | asphalt | kerb | grass
    <-3   | -2.5 |  -1.5   |    -0.5     |     0.5     |   1.5   |  2.5 | >3

Lanterns stand on the kerb stones (their foot is the bottom of the picture,
1.25 below their position). Passers-by come in waves: rows across the street
with gaps, later waves shifted so the player has to pick a way through. They
all walk down at 0.5 units/s while the player walks up at 1 unit/s, so in
their frame the player moves up at 1.5 units/s: the waves reach from just
above the start to far above the end of the street, and come into view
during the level.
"""

import math
import random

# Element kinds and their writer's tag words.
GRASS, LIGHT, CITIZEN, ASFALT = "GRASS", "LIGHT", "CITIZEN", "ASFALT"

# Asphalt picture numbers (see scenery.asphalt_tiles).
PLAIN, CRACKED, KERB_LEFT, KERB_RIGHT, LINE_LEFT, LINE_RIGHT, ZEBRA, MANHOLE = range(1, 9)

TILE_XS = [x + 0.5 for x in range(-6, 6)]
TILE_YS = [y + 0.5 for y in range(-14, 10)]
KERB_STONE_X = 2.875  # centre of the kerb stones, both sides mirrored
LANTERN_HALF_HEIGHT = 1.25

PLAYER_START = (0.5, -10.0)
LEVEL_END_Y = 7.0
CITIZEN_SPEED = 0.5
PLAYER_SPEED = 1.0
REACH = 0.8
PLAYER_Z = 0.1


class Wave:
    """How one level's passers-by are laid out."""

    def __init__(self, first_y, last_y, row_gap, member_gap, gaps, jitter, seed):
        self.first_y = first_y        # Y of the lowest wave at the start of the level
        self.last_y = last_y
        self.row_gap = row_gap        # distance between waves
        self.member_gap = member_gap  # distance between neighbours in a wave
        self.gaps = gaps              # members left out of each wave
        self.jitter = jitter
        self.seed = seed


# Denser from level to level: waves closer together, neighbours closer (at
# 1.85 units apart two passers-by leave only a quarter unit between their
# reaches), and in the last level also longer.
WAVES = {
    1: Wave(-4.0, 18.0, 4.2, 3.1, 1, 0.35, 11),
    2: Wave(-4.0, 19.0, 3.3, 2.5, 1, 0.35, 21),
    3: Wave(-4.0, 20.0, 2.8, 2.1, 1, 0.30, 31),
    4: Wave(-4.0, 21.0, 2.2, 1.8, 2, 0.25, 41),
}

# Zebra crossings (rows of tile centres) differ per level, so do the cracks.
ZEBRA_ROWS = {1: (-1.5,), 2: (-6.5, 3.5), 3: (-3.5, -2.5), 4: (-7.5, 0.5, 1.5)}

FIELD_X = 4.7  # passers-by stay within the visible street


def tiles(level):
    rng = random.Random(100 + level)
    out = []
    for y in TILE_YS:
        for x in TILE_XS:
            if abs(x) > 3:
                out.append((GRASS, x, y, 0))
                continue
            if x == -2.5:
                t = KERB_LEFT
            elif x == 2.5:
                t = KERB_RIGHT
            elif y in ZEBRA_ROWS[level]:
                t = ZEBRA
            elif x == -0.5:
                t = LINE_LEFT
            elif x == 0.5:
                t = LINE_RIGHT
            else:
                r = rng.random()
                t = CRACKED if r < 0.16 else MANHOLE if r < 0.2 else PLAIN
            out.append((ASFALT, x, y, t))
    return out


def lanterns():
    out = []
    for foot in range(-13, 10, 4):
        out.append((LIGHT, -KERB_STONE_X, foot + LANTERN_HALF_HEIGHT, 0))
    for foot in range(-11, 11, 4):
        out.append((LIGHT, KERB_STONE_X, foot + LANTERN_HALF_HEIGHT, 0))
    return out


def citizens(wave, attempt):
    rng = random.Random(wave.seed * 1000 + attempt)
    out = []
    y = wave.first_y
    last_gaps = []
    while y <= wave.last_y:
        offset = rng.random() * wave.member_gap
        xs = []
        x = -FIELD_X + offset
        while x <= FIELD_X:
            xs.append(x)
            x += wave.member_gap
        # leave out members far from the previous wave's gaps: the way through
        # zigzags instead of running straight up
        order = sorted(range(len(xs)), key=lambda i: -min(
            [abs(xs[i] - g) for g in last_gaps] or [0]) + rng.random() * 2.5)
        gone = set(order[:wave.gaps])
        last_gaps = [xs[i] for i in gone]
        for i, x in enumerate(xs):
            if i not in gone:
                cy = y + (rng.random() * 2 - 1) * wave.jitter
                # as written to the file, so the checks see what the game loads
                out.append((CITIZEN, round(x, 2), round(cy, 2), 0))
        y += wave.row_gap
    return out


# ------------------------------------------------------------------ checks
# Grid walk in steps of 0.1 s: the player moves one 0.1-unit cell per step
# along each axis, passers-by half a cell. A cell counts as touching when it
# lies within CHECK_REACH of a passer-by: a little more than the game's reach
# (0.794 in the street plane), so a path found here is safe in the game.
CELL = 0.1
CHECK_REACH = 0.9
X_CELLS = int(round(2 * 4.8 / CELL)) + 1      # X -4.8 .. 4.8: stay in view
Y_LOW = -11.0
Y_CELLS = int(round((LEVEL_END_Y - Y_LOW) / CELL)) + 1
FULL = (1 << X_CELLS) - 1


def _cell_x(i):
    return -4.8 + i * CELL


def _blocked_rows(people, t):
    """Bit masks of touching cells per Y row at time t."""
    rows = {}
    for _, cx, cy0, _ in people:
        cy = cy0 - CITIZEN_SPEED * t
        j_lo = max(0, math.ceil((cy - CHECK_REACH - Y_LOW) / CELL))
        j_hi = min(Y_CELLS - 1, math.floor((cy + CHECK_REACH - Y_LOW) / CELL))
        for j in range(j_lo, j_hi + 1):
            dy = Y_LOW + j * CELL - cy
            half = math.sqrt(max(0.0, CHECK_REACH ** 2 - dy * dy))
            lo = max(0, math.ceil((cx - half + 4.8) / CELL))
            hi = min(X_CELLS - 1, math.floor((cx + half + 4.8) / CELL))
            if lo <= hi:
                rows[j] = rows.get(j, 0) | (((1 << (hi - lo + 1)) - 1) << lo)
    return rows


def _spread(m):
    return (m | (m << 1) | (m >> 1)) & FULL


def free_walk_time(people, start_x, limit=60.0):
    """Earliest time a player moving freely reaches the end untouched, or None."""
    i0 = int(round((start_x + 4.8) / CELL))
    j0 = int(round((PLAYER_START[1] - Y_LOW) / CELL))
    reach = [0] * Y_CELLS
    reach[j0] = 1 << i0
    steps = int(limit / CELL)
    for step in range(1, steps + 1):
        blocked = _blocked_rows(people, step * CELL)
        new = [0] * Y_CELLS
        for j in range(Y_CELLS):
            m = reach[j]
            if j > 0:
                m |= reach[j - 1]
            if j + 1 < Y_CELLS:
                m |= reach[j + 1]
            if m:
                new[j] = _spread(m) & ~blocked.get(j, 0)
        if new[Y_CELLS - 1]:
            return step * CELL
        if not any(new):
            return None
        reach = new
    return None


def up_only_possible(people, start_x):
    """Whether holding Up all the way, steering only sideways, avoids everyone."""
    m = 1 << int(round((start_x + 4.8) / CELL))
    j0 = int(round((PLAYER_START[1] - Y_LOW) / CELL))
    for step in range(1, Y_CELLS - j0):
        m = _spread(m) & ~_blocked_rows(people, step * CELL).get(j0 + step, 0)
        if not m:
            return False
    return True


def straight_up_contacts(people, start_x=PLAYER_START[0], fps=60):
    """Passers-by touched, and frames of contact, when only Up is held."""
    touched, frames = set(), 0
    dt = 1.0 / fps
    t, y = 0.0, PLAYER_START[1]
    while y < LEVEL_END_Y:
        t += dt
        y += PLAYER_SPEED * dt
        hit = False
        for k, (_, cx, cy0, _) in enumerate(people):
            cy = cy0 - CITIZEN_SPEED * (t - dt)  # the player checks before they move
            if math.sqrt((cx - start_x) ** 2 + (cy - y) ** 2 + PLAYER_Z ** 2) <= REACH:
                touched.add(k)
                hit = True
        frames += hit
    return len(touched), frames


# What each level must offer: a clean way from every starting X (the player
# keeps X from the previous level), and a straight walk that costs.
STARTS = (-4.0, -2.0, 0.5, 2.0, 4.0)
MIN_STRAIGHT_HITS = {1: 1, 2: 2, 3: 3, 4: 4}
# None: either way; False: holding Up all the way must not work.
UP_ONLY = {1: True, 2: True, 3: None, 4: False}


def acceptable(level, people):
    if straight_up_contacts(people)[0] < MIN_STRAIGHT_HITS[level]:
        return False
    want = UP_ONLY[level]
    if want is not None and up_only_possible(people, PLAYER_START[0]) != want:
        return False
    return all(free_walk_time(people, x) is not None for x in STARTS)


def level_citizens(level):
    for attempt in range(200):
        people = citizens(WAVES[level], attempt)
        if acceptable(level, people):
            return people
    raise RuntimeError("no fair layout found for level %d" % level)


def level_elements(level):
    # Later elements cover earlier ones at the same depth: ground first.
    return tiles(level) + lanterns() + level_citizens(level)


# ------------------------------------------------------------------ writer
def fixed2(v):
    s = "%.2f" % v
    return "0.00" if s == "-0.00" else s


def level_text(elements):
    """The game's own writer form: one attribute a line, CR LF line ends."""
    lines = []
    for kind, x, y, t in elements:
        lines += ["<%s>" % kind,
                  'PosX= "%s"' % fixed2(x),
                  'PosY= "%s"' % fixed2(y),
                  'Type= "%s"' % fixed2(t),
                  'Roll= "%s"' % fixed2(0),
                  "</%s>" % kind]
    return "".join(line + "\r\n" for line in lines).encode("ascii")
