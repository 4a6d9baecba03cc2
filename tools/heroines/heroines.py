#!/usr/bin/env python3
# The seven heroines' body pictures (content/pictures/p_<name>{0..3}.svg, Nuri's idle sway
# p_nuria{0,1}.svg), the expressions drawn over their eyes (p_Eye*.svg) and the broom under them
# (houki0/1.svg, its spark houki_e.svg), drawn to the pixel by pixels.py. Run it after a change
# here; the SVGs it writes are what the build renders.
#
# Each body picture is 32 x 32 with the body record's point at pixel (16, 16). What the game fixes
# and the drawing follows:
# - the hit box covers pixels 11..20 across and 9..20 down: the torso sits there;
# - the eye picture (8 x 6) lies with its centre on the corner (16 + ox, 16 + oy) for the eye
#   offsets below; the body's own eye is columns 15 + ox and 16 + ox, rows 15 + oy to 17 + oy, in
#   plain skin, so that an expression drawn there replaces it;
# - frames 0 and 1 (idle, firing) ride the broom picture drawn under the body, its stick at the
#   row BROOM_ROW; frames 2 and 3 (firing while moving back or forward) have no broom picture, so
#   they carry a short broom of their own;
# - the four frames differ in pose, not in size.
# A head is written as text for the idle frame, in the picture's own rows and columns, and moves
# with the eye in the other frames; bodies are shapes.
#
#   python3 tools/heroines/heroines.py
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pixels import Ink, Picture, capsule, cells, circle, ellipse, grid, poly, rect, svg, union  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
PICTURES = os.path.join(ROOT, 'content', 'pictures')
SIZE = 32

# Eye offsets by pose (0: frames 0 and 1, 1: frame 2, 2: frame 3), px from the body's point.
EYE_OFFSET = {
    'kestra': [(4, -9), (3, -10), (6, -9)],
    'tavine': [(2, -9), (1, -9), (3, -9)],
    'rula': [(4, -9), (3, -10), (6, -9)],
    'sivo': [(1, -9), (0, -9), (2, -9)],
    'peline': [(4, -9), (3, -10), (6, -9)],
    'nuri': [(4, -9), (3, -10), (6, -9)],
    'fip': [(3, -6), (2, -7), (4, -6)],
}
# The top row of the broom picture's stick in the body picture, by the broom's offset.
BROOM_ROW = {'kestra': 19, 'tavine': 21, 'rula': 19, 'sivo': 21, 'peline': 19, 'nuri': 19, 'fip': 20}

SKIN = Ink(0xfff2e6, 0xffdcc6, 0xeeb296, 0x84463a)
EYE = 0x2a2050
EYE_LIGHT = 0xffffff
BLUSH = 0xff9c9c
MOUTH = 0xc0505a
WHITE = Ink(0xffffff, 0xf4f2ff, 0xc8c4e0, 0x5a5688)
# The broom of the moving frames: quiet browns, thinner than the rider.
WAND = Ink(0xffffff, 0xe8dcff, 0xc0b0e0, 0x5a4880)
STAR = Ink(0xffffff, 0xfff4c0, 0xe8d080, 0x6a5420)
BOW = Ink(0xffffff, 0xfff4fc, 0xe8c8e0, 0x7a2a6a)
STICK = Ink(0x8a6a4a, 0x74563a, 0x5e462e, 0x42301e)
STRAW = Ink(0xa08a66, 0x8c7654, 0x745e42, 0x55442e)


class Pose:
    def __init__(self, name, frame, sway=0):
        self.name, self.frame, self.sway = name, frame, sway
        slot = {0: 0, 1: 0, 2: 1, 3: 2}[frame]
        ox, oy = EYE_OFFSET[name][slot]
        self.ex, self.ey = 16 + ox, 16 + oy
        base = EYE_OFFSET[name][0]
        # How far the head leans from the idle frame's.
        self.lx, self.ly = ox - base[0], oy - base[1]
        self.firing = frame >= 1
        self.broom = BROOM_ROW[name]
        self.tilt = {0: 0, 1: 0, 2: -1, 3: 1}[frame]


def head(p, pose, rows, legend, behind=False):
    """Draws the parts of a head written as text: those behind the body (part names ending in
    '~') or the others. legend: character -> (ink, part, rim), or a colour for a detail."""
    found = grid(rows, pose.lx, pose.ly)
    for ch, what in legend.items():
        if ch not in found:
            continue
        if isinstance(what, int):
            # Details too small for an outline: painted as they are, over what lies below.
            if not behind:
                p.mark(what, *found[ch])
            continue
        ink, part, rim = what
        if part.endswith('~') != behind:
            continue
        skin = ink is SKIN
        p.layer(cells(found[ch]), ink, part.rstrip('~'), rim=rim, lit=not skin, shaded=1 if skin else 2)


def eye(p, pose, lash=False, mouth=2):
    """The body's own eye, 2 x 3 pixels about the eye picture's centre, in plain skin."""
    ex, ey = pose.ex, pose.ey
    p.tone(rect(ex - 3, ey - 2, ex + 2, ey + 3), 'skin', 'base')
    p.mark(EYE, (ex - 1, ey - 1), (ex, ey - 1), (ex - 1, ey), (ex - 1, ey + 1), (ex, ey + 1))
    p.mark(EYE_LIGHT, (ex, ey))
    if lash:
        p.mark(EYE, (ex + 1, ey - 2))
    p.mark(BLUSH, (ex, ey + 2), (ex + 1, ey + 2))
    p.mark(MOUTH, (ex + mouth, ey + 3))


def hand(p, x, y):
    p.layer(circle(x, y, 1.45), SKIN, 'hand', lit=False, shaded=0)


def arm(p, pose, sleeve, shoulder, cuff=None):
    """The near arm: on the broom, or held out in front when firing. Answers the hand."""
    sx, sy = shoulder
    if pose.firing:
        hx, hy = sx + 9.5, sy + 0.6
        end = (hx - 1.4, hy - 0.1)
    else:
        hx, hy = sx + 4.4, sy + 5.4
        end = (hx - 0.9, hy - 1.1)
    p.layer(capsule(sx, sy, end[0], end[1], 1.75), sleeve, 'sleeve', shaded=2)
    if cuff:
        p.layer(circle(end[0], end[1], 1.2), cuff, 'cuff', lit=False, shaded=0)
    hand(p, hx, hy)
    return hx, hy


def dress(p, pose, ink, top, front=25, back=7.5, flare=0.0):
    """A dress from the neck to the lap on the broom; its front half in shade."""
    tx, ty = top
    b = pose.broom
    p.layer(poly((tx - 4.5, ty), (tx + 3.5, ty), (tx + 5, b - 2), (front, b + 2.2), (front - 1, b + 3.4),
                 (back + 2.5, b + 3.4 + flare), (back, b + 2.0 + flare), (tx - 6.5, b - 3)), ink, 'dress', shaded=3)
    p.tone(poly((tx + 3, ty + 4), (tx + 6, b - 1), (front, b + 3.4), (tx + 4, b + 3.4)), 'dress', 'shade')


def legs(p, pose, sock, boot, front=25):
    """The legs hang together from the lap in front of the broom; the boots point forward."""
    b = pose.broom
    p.layer(rect(front - 4.5, b + 2.5, front - 0.5, b + 7), sock, 'legs', shaded=1)
    p.layer(union(ellipse(front + 0.2, b + 8.2, 3.3, 1.7), rect(front - 4.5, b + 6.5, front - 0.5, b + 9.2)), boot,
            'boots', shaded=1)


def carried_broom(p, pose):
    """The short broom of the moving frames, behind everything, nose up when leaning back."""
    row = pose.broom + 1.0
    t = pose.tilt
    x0, y0, x1, y1 = 1.0, row - t * 2.5, 30.5, row + t * 2.5
    p.layer(capsule(x0 + 5, y0, x1, y1, 0.95), STICK, 'stick', lit=False, shaded=0)
    p.layer(poly((x0 + 6.5, y0 - 1.6), (x0 - 0.8, y0 - 2.8), (x0 - 0.8, y0 + 2.8), (x0 + 6.5, y0 + 1.6)), STRAW,
            'straw', shaded=0)


def start(pose):
    p = Picture(SIZE, SIZE)
    if pose.tilt:
        carried_broom(p, pose)
    return p


# ---- the heroines -------------------------------------------------------------------------------

KESTRA = [
    "...............HHH..............",
    ".............HHHHHH.............",
    "..........HHHHYYYYHH............",
    "......HHHHHHHHYYYYHHH...........",
    ".....HHH.HHHHHHHHHHHHHHHHH......",
    "........RRRRRRRRRRRRRRRRR.......",
    ".......RRRRRRRRRRRRSSSSSR.......",
    "......rRRRRRRRRRRSSSSSSSS.......",
    "......rRRRRRRRRRSSSSSSSSS.......",
    ".....rrRRRRRRRRSSSSSSSSSS.......",
    ".....rrrRRRRRRRSSSSSSSSS........",
    "....rrrrRRRRRRSSSSSSSSS.........",
    "....rrrrrrrRR...SSS.............",
    "...rrrrrrrr.....................",
    "...rrrrrrr......................",
    "...rrrrrr.......................",
    "....rrr.........................",
]


def kestra(pose):
    """A witch's hat with its tip swept back, long plum hair, a pink dress with a white collar."""
    pink = Ink(0xff8cc4, 0xff3c91, 0xcc2672, 0x8a164e)
    hair = Ink(0xb25888, 0x8a3a6c, 0x682452, 0x3a1030)
    sock = Ink(0x6a4a7a, 0x4e3460, 0x3c2448, 0x2a1834)
    boot = Ink(0xa8603c, 0x7a4226, 0x5c2e1a, 0x3e1e10)
    band = Ink(0xfff0a0, 0xffe070, 0xe0b840, 0x8a6418)
    legend = {'r': (hair, 'hair~', True), 'S': (SKIN, 'skin', False), 'R': (hair, 'hair', True),
              'H': (pink, 'hat', True), 'Y': (band, 'band', False)}
    p = start(pose)
    head(p, pose, KESTRA, legend, behind=True)
    top = (17 + pose.lx * 0.5, 12.6)
    legs(p, pose, sock, boot)
    dress(p, pose, pink, top)
    p.layer(ellipse(top[0], top[1] + 0.6, 3.6, 1.4), WHITE, 'collar', shaded=1)
    head(p, pose, KESTRA, legend)
    arm(p, pose, pink, (top[0] + 0.5, top[1] + 1.8), cuff=WHITE)
    eye(p, pose)
    return p


TAVINE = [
    "..........HHHHHHH...............",
    "........HHHHHHHHHH..............",
    ".......HHHHHHHHHHHH.............",
    "......HYYYYYYYYYYYYH............",
    "..HHHHHHHHHHHHHHHHHHHHHHHH......",
    "......RRRRRRRRRRRRRRRRR.........",
    ".....RRRRRRRRRRSSSSSSR..........",
    ".....RRRRRRRRRSSSSSSSSS.........",
    ".....RRRRRRRRSSSSSSSSSS.........",
    ".....RRRRRRRRSSSSSSSSSS.........",
    "......RRRRRRSSSSSSSSSS..........",
    "......RRRRRR.SSSSSSSS...........",
    "..............SSS...............",
]


def tavine(pose):
    """A round hat with a wide brim, a short brown bob, an orange dress and a short cape."""
    orange = Ink(0xffc27a, 0xff9128, 0xd06a14, 0x6e3404)
    cape = Ink(0xe8843a, 0xc86814, 0x9c4e0c, 0x5a2a04)
    hair = Ink(0xa4602e, 0x7a3e1c, 0x5a2c12, 0x341606)
    sock = Ink(0xfff4e0, 0xf0e0c8, 0xcab89c, 0x6a5a44)
    boot = Ink(0x8a5232, 0x6a3a22, 0x4e2a18, 0x341a0e)
    band = Ink(0xfffad0, 0xfff0a0, 0xe0c870, 0x7a6a2a)
    legend = {'S': (SKIN, 'skin', False), 'R': (hair, 'hair', True), 'H': (orange, 'hat', True),
              'Y': (band, 'band', False)}
    p = start(pose)
    top = (15 + pose.lx * 0.5, 12.6)
    # The cape flares back from her shoulders.
    p.layer(poly((top[0] - 2, top[1]), (top[0] - 9, top[1] + 4), (2.5, pose.broom - 1), (6, pose.broom - 2.5),
                 (9, pose.broom + 0.5), (top[0] + 1, top[1] + 3)), cape, 'cape')
    legs(p, pose, sock, boot, front=24)
    dress(p, pose, orange, top, front=24, back=8.5)
    head(p, pose, TAVINE, legend)
    arm(p, pose, orange, (top[0] + 0.8, top[1] + 1.8), cuff=band)
    eye(p, pose, lash=True)
    return p


RULA = [
    "................H...............",
    "..........HHHHHHHHHH............",
    ".......HHHHHHHHHHHHHHHH.........",
    ".....HHHHHHHHHHHHHHHHHHHH.......",
    "......HHHHHHHHHHHHHHHHHH........",
    "........RRRRRRRRRRRRRRRRR.......",
    ".......RRRRRRRRRRRRSSSSSR.......",
    ".......RRRRRRRRRRRSSSSSSS.......",
    ".......RRRRRRRRRRSSSSSSSS.......",
    "........RRRRRRRRSSSSSSSSS.......",
    "........RRRRRRRSSSSSSSSS........",
    ".........RRRR.SSSSSSSSS.........",
    "...............SSS..............",
]


def rula(pose):
    """A beret, short light hair, a cloak; her blue kept light so that it reads on the deep blue of
    the tunnel."""
    blue = Ink(0xb4bcff, 0x7c86ff, 0x5050f0, 0x2a2aa0)
    cloak = Ink(0x8c98ff, 0x6670f0, 0x4646c8, 0x20207a)
    hair = Ink(0xfff6c0, 0xf4dc78, 0xd0b050, 0x6a4c14)
    sock = Ink(0xffffff, 0xf0f0ff, 0xc8c8e8, 0x5a5a8a)
    boot = Ink(0x7a5a8a, 0x5a3e6a, 0x442c52, 0x2e1c3a)
    legend = {'S': (SKIN, 'skin', False), 'R': (hair, 'hair', True), 'H': (blue, 'hat', True),
              }
    p = start(pose)
    top = (17 + pose.lx * 0.5, 12.6)
    # The cloak billows back from her shoulders.
    p.layer(poly((top[0] - 1.5, top[1] - 0.5), (top[0] - 8.5, top[1] + 2), (3, pose.broom - 1), (3.5, pose.broom + 2.5),
                 (7, pose.broom + 1), (9.5, pose.broom + 2.5), (top[0] + 1, top[1] + 3)), cloak, 'cloak')
    legs(p, pose, sock, boot)
    dress(p, pose, blue, top)
    # A white hem along the lap.
    p.layer(poly((9, pose.broom + 2.0), (24.5, pose.broom + 2.2), (24, pose.broom + 3.4), (10, pose.broom + 3.4)),
            WHITE, 'hem', lit=False, shaded=0)
    p.layer(ellipse(top[0], top[1] + 0.6, 3.6, 1.4), WHITE, 'collar', shaded=1)
    head(p, pose, RULA, legend)
    arm(p, pose, blue, (top[0] + 0.5, top[1] + 1.8), cuff=WHITE)
    eye(p, pose)
    return p


SIVO = [
    "..........HHHHHHH...............",
    "........HHHHHHHHHHH.............",
    "......HHHHHHHHHHHHHH............",
    ".....HHHHHHHHHHHHHHHH...........",
    "....HHHHHHHHWWWWWWWHHH..........",
    "...HHHHHHHHWWWWWWWWWHH..........",
    "..HHHHHHHHHWWWSSSSSSH...........",
    ".HHHHHHHHHHWSSSSSSSSS...........",
    "HHHH.HHHHHHSSSSSSSSSS...........",
    "HH...HHHHHHSSSSSSSSS............",
    ".....HHHHHHHSSSSSSSSS...........",
    ".....HHHHHHHHSSSSSSS............",
    "......HHHHHHHHHH................",
]


def sivo(pose):
    """A violet hooded cloak with its point trailing back, white hair under the hood, a wand."""
    violet = Ink(0xdc8cff, 0xbe32ff, 0x8e1ed0, 0x5a1480)
    dark = Ink(0xa050d8, 0x7e1cb0, 0x60148a, 0x400c60)
    hair = Ink(0xffffff, 0xf0e8ff, 0xc8b8e8, 0x5a4880)
    sock = Ink(0x6a5478, 0x4e3a5c, 0x3a2a46, 0x281c32)
    boot = Ink(0x5a4468, 0x3c2a4a, 0x2c1e36, 0x1e1426)
    legend = {'S': (SKIN, 'skin', False), 'W': (hair, 'hair', True), 'H': (violet, 'hood', True)}
    p = start(pose)
    top = (14 + pose.lx * 0.5, 12.8)
    # The cloak's long back falls behind the broom.
    p.layer(poly((top[0] - 3, top[1] - 1), (top[0] - 9, top[1] + 5), (2, pose.broom + 4), (10, pose.broom + 2),
                 (top[0] + 1, top[1] + 3)), dark, 'cloak')
    legs(p, pose, sock, boot, front=24)
    dress(p, pose, violet, top, front=24, back=6.5)
    head(p, pose, SIVO, legend)
    hx, hy = arm(p, pose, violet, (top[0] + 1.5, top[1] + 2))
    # The wand: a pale rod with a white star at its tip.
    if pose.firing:
        tip = (hx + 3.8, hy - 0.6)
    else:
        tip = (hx + 3.0, hy - 3.4)
    p.layer(capsule(hx + 0.6, hy, tip[0], tip[1], 1.0), WAND, 'wand', lit=False, shaded=0)
    tx, ty = int(tip[0] + 0.5), int(tip[1])
    p.layer(union(rect(tx - 1, ty - 2, tx + 2, ty + 3), rect(tx - 2, ty - 1, tx + 3, ty + 2)), STAR, 'star', lit=False,
            shaded=0)
    p.mark(0xffffff, (tx, ty))
    hand(p, hx, hy)
    eye(p, pose, lash=True)
    return p


PELINE = [
    "................................",
    "...........RRRRRRRR.............",
    "....YYY..RRRRRRRRRRRR...........",
    "...YYYYYkRRRRRRRRRRRRRR.........",
    "rr..YYYYkRRRRRRRRRRRRRRR........",
    "rrrrrrrrkRRRRRRRRRRRRRRRR.......",
    ".rrrrrYYkRRRRRRRRRSSSSSSR.......",
    "...rrYYYYkRRRRRRRSSSSSSSS.......",
    ".....YYYRRRRRRRRSSSSSSSSS.......",
    ".......RRRRRRRRSSSSSSSSSS.......",
    "........RRRRRRRSSSSSSSSS........",
    ".........RRRRRSSSSSSSSS.........",
    "...............SSS..............",
]


def peline(pose):
    """A green ponytail streaming back from a big lime bow, a lime dress with a white collar."""
    lime = Ink(0xf8ffa0, 0xe6fa28, 0xb0c018, 0x4a5406)
    hair = Ink(0x5ea07a, 0x3c7a5a, 0x2a5c42, 0x14301e)
    sock = Ink(0xffffff, 0xf0f4e0, 0xc8d0b0, 0x6a7050)
    boot = Ink(0x8a3a72, 0x6a2a5a, 0x4e1e42, 0x34142c)
    knot = Ink(0xd0e020, 0xb0c018, 0x8a9a10, 0x4a5406)
    legend = {'r': (hair, 'tail', True), 'S': (SKIN, 'skin', False), 'R': (hair, 'hair', True),
              'Y': (lime, 'bow', True), 'k': (knot, 'knot', False)}
    p = start(pose)
    top = (17 + pose.lx * 0.5, 12.6)
    legs(p, pose, sock, boot)
    dress(p, pose, lime, top)
    p.layer(ellipse(top[0], top[1] + 0.6, 3.6, 1.4), WHITE, 'collar', shaded=1)
    head(p, pose, PELINE, legend)
    arm(p, pose, lime, (top[0] + 0.5, top[1] + 1.8), cuff=WHITE)
    eye(p, pose)
    return p


# Nuri's twin tails: level, swayed down and swayed up (the idle sway of p_nuria0 and p_nuria1).
NURI_TAILS = [
    ["..............................",
     "..............................",
     ".......kk.....................",
     "rrrrrrrkk.....................",
     ".rrrrrrr......................",
     "...rrrr.......................",
     "..............................",
     "..............................",
     "...rrrrr.kk...................",
     ".rrrrrrrrkk...................",
     "rrrrrrr.......................",
     "..rrr........................."],
    ["..............................",
     "..............................",
     ".......kk.....................",
     "..rrrrrkk.....................",
     "rrrrrrrr......................",
     "rrrrrr........................",
     "..............................",
     "..............................",
     ".........kk...................",
     "...rrrrrrkk...................",
     ".rrrrrrrr.....................",
     "rrrrrr........................",
     "..rr.........................."],
    ["..rrr.........................",
     "rrrrrrr.......................",
     ".rrrrrrkk.....................",
     "...rrrrkk.....................",
     "..............................",
     "..............................",
     "..............................",
     "..............................",
     "rrrrrrr..kk...................",
     ".rrrrrrrrkk...................",
     "...rrrr.......................",
     ".............................."],
]
NURI = [
    "................................",
    "................................",
    "...........RRRRRRRR.............",
    ".........RRRRRRRRRRRR...........",
    "........RRRRRRRRRRRRRRR.........",
    "........RRRRRRRRRRRRRRRR........",
    ".......RRRRRRRRRRRSSSSSR........",
    ".......RRRRRRRRRRSSSSSSSS.......",
    ".......RRRRRRRRRSSSSSSSSS.......",
    "........RRRRRRRRSSSSSSSSS.......",
    "........RRRRRRRSSSSSSSSS........",
    ".........RRRR.SSSSSSSSS.........",
    "...............SSS..............",
]


def nuri(pose):
    """Light twin tails streaming back with pink ribbons, a soft pink dress; a bow when firing."""
    pink = Ink(0xffd8f6, 0xff96eb, 0xdc64c4, 0x7a2a6a)
    hair = Ink(0xfff4c0, 0xf0cc68, 0xcca048, 0x6e4e18)
    ribbon = Ink(0xff80b8, 0xe84a96, 0xb83070, 0x6a1440)
    sock = Ink(0xffffff, 0xfff0fa, 0xe0c8dc, 0x7a6480)
    boot = Ink(0xd05080, 0xb03060, 0x86204a, 0x5c1432)
    legend = {'r': (hair, 'tails', True), 'k': (ribbon, 'ribbon', True), 'S': (SKIN, 'skin', False),
              'R': (hair, 'hair', True)}
    p = start(pose)
    top = (17 + pose.lx * 0.5, 12.6)
    tails = grid(NURI_TAILS[pose.sway], 1 + pose.lx, 1 + pose.ly)
    p.layer(cells(tails.get('r', set())), hair, 'tails')
    legs(p, pose, sock, boot)
    dress(p, pose, pink, top)
    p.layer(poly((9, pose.broom + 2.0), (24.5, pose.broom + 2.2), (24, pose.broom + 3.4), (10, pose.broom + 3.4)),
            WHITE, 'hem', lit=False, shaded=0)
    head(p, pose, NURI, legend)
    p.layer(cells(tails.get('k', set())), ribbon, 'ribbon')
    hx, hy = arm(p, pose, pink, (top[0] + 0.5, top[1] + 1.8), cuff=WHITE)
    if pose.firing:
        # The bow: a white arc held out in front, its string pale pink.
        p.mark_shape(capsule(hx - 0.5, hy - 5.5, hx - 0.5, hy + 5.5, 0.5), 0xffc8ec)
        p.layer(union(capsule(hx + 0.5, hy - 6, hx + 2.2, hy - 2.5, 1.0), capsule(hx + 2.2, hy - 2.5, hx + 2.2, hy + 2.5, 1.0),
                      capsule(hx + 2.2, hy + 2.5, hx + 0.5, hy + 6, 1.0)), BOW, 'bow', lit=False, shaded=0)
        hand(p, hx, hy)
    eye(p, pose)
    return p


FIP = [
    "................................",
    "...............H....H...........",
    "..............HH...HH...........",
    ".............HHHHHHHHH..........",
    "...........HHHHHHHHHHHH.........",
    "..........HHHHHHHHHHHHHH........",
    ".........HHHHHHHHHHHHHHHH.......",
    "..rr.....HHHHHRRRRRRRRHHH.......",
    "...rrrr.HHHHHRRRRRRRRRRHH.......",
    ".rrrrrrrHHHHRRRRRSSSSSSH........",
    "...rrrrrHHHHRRRSSSSSSSSS........",
    ".rrrrrrrHHHHRRSSSSSSSSSS........",
    "....rrrHHHHHRSSSSSSSSSS.........",
    "........HHHHHHSSSSSSSS..........",
    ".........HHHHHHSSS..............",
]


def fip(pose):
    """A red hood with two little horns, orange hair streaming back, the smallest of them."""
    red = Ink(0xff8484, 0xff2828, 0xc81a1a, 0x7e1010)
    hair = Ink(0xe89a5a, 0xc0642a, 0x9a4a1c, 0x5a2808)
    sock = Ink(0x5a3a3a, 0x442a2a, 0x341e1e, 0x241414)
    boot = Ink(0x8a4a2a, 0x6a3a22, 0x4e2a18, 0x341a0e)
    legend = {'r': (hair, 'strands~', True), 'S': (SKIN, 'skin', False), 'R': (hair, 'hair', True),
              'H': (red, 'hood', True)}
    p = start(pose)
    head(p, pose, FIP, legend, behind=True)
    top = (16 + pose.lx * 0.5, 14.8)
    legs(p, pose, sock, boot, front=24)
    dress(p, pose, red, top, front=24, back=8.5)
    head(p, pose, FIP, legend)
    arm(p, pose, red, (top[0] + 0.5, top[1] + 1.6))
    eye(p, pose, mouth=1)
    return p


HEROINES = {'kestra': kestra, 'tavine': tavine, 'rula': rula, 'sivo': sivo, 'peline': peline, 'nuri': nuri,
            'fip': fip}
WHAT = ['idle', 'firing', 'firing, moving back', 'firing, moving forward']


def draw(name, frame, sway=0):
    return HEROINES[name](Pose(name, frame, sway)).finish()


# The expressions drawn over the body's eye (8 x 6): pixel (3, 2) lies on the body eye's top left.
# Plain skin ('s') covers what of the body's own eye the expression leaves; 'e' is the eye's ink,
# 'w' its white. TS: the narrower eyes with a lash of Tavine and Sivo.
EXPRESSIONS = {
    'Surprise': ["..eeee..",
                 "..ewwe..",
                 "..ewee..",
                 "..ewee..",
                 "..ewwe..",
                 "...ee..."],
    'SurpriseTS': [".....e..",
                   "..eee...",
                   "..ewe...",
                   "..wee...",
                   "..wee...",
                   "...ee..."],
    'Smile': ["........",
              "........",
              "...ee...",
              "..esse..",
              "...ss...",
              "........"],
    'SmileTS': ["........",
                ".....e..",
                "...ee...",
                "..esse..",
                "...ss...",
                "........"],
    'Ahya': ["........",
             "..ee....",
             "...see..",
             "..ees...",
             "...ss...",
             "........"],
    'AhyaTS': ["........",
               "..ee.e..",
               "...see..",
               "..ees...",
               "...ss...",
               "........"],
}


def expression(rows):
    colours = {}
    for ch, points in grid(rows, 0, 0).items():
        for q in points:
            colours[q] = {'e': EYE, 'w': EYE_LIGHT, 's': SKIN.base}[ch]
    return colours


def broom(frame):
    """The broom under the body (64 x 12; for most heroines its column 32 lies under the body
    picture's left edge): the stick at rows 5 and 6, short straw behind her that flutters between
    the two frames."""
    p = Picture(64, 12)
    # The straw fans out behind the binding; its tips alternate.
    tips = [(16, 0.8), (14.5, 6), (16, 11.2)] if frame == 0 else [(15, 1.4), (16, 6), (15, 10.6)]
    p.layer(poly((28, 4), (22, 2.6), tips[0], (18, 3.8), tips[1], (18, 8.2), tips[2], (22, 9.4), (28, 8)), STRAW,
            'straw', shaded=2)
    p.layer(rect(30, 5, 61, 7), STICK, 'stick', lit=False, shaded=0)
    p.layer(rect(27, 3, 31, 9), STICK, 'binding', shaded=1)
    colours = p.finish()
    # The stick is 2 pixels thick: lit above, shaded below, no outline to eat it.
    for x in range(31, 61):
        colours[(x, 5)] = STICK.light if x < 59 else STICK.base
        colours[(x, 6)] = STICK.shade
    # Two strands along the straw.
    for x in range(19, 27):
        colours[(x, 4 if x < 22 else 5)] = STRAW.shade
        colours[(x, 8 if x < 22 else 7)] = STRAW.shade
    return colours


def glow():
    """The spark at the broom's tip (16 x 16): small and warm, not the brightest thing near her."""
    rows = ["................",
            "................",
            "................",
            "................",
            "................",
            ".......o........",
            ".......y........",
            ".....oyWyo......",
            ".......y........",
            ".......o........",
            "................",
            "................",
            "................",
            "................",
            "................",
            "................"]
    colours = {}
    for ch, points in grid(rows, 0, 0).items():
        for q in points:
            colours[q] = {'o': 0xb8862a, 'y': 0xf0c050, 'W': 0xfff0c0}[ch]
    return colours


def pictures():
    """(file name, size, pixels, what) of every picture this draws."""
    for name in HEROINES:
        for frame in range(4):
            yield ('p_%s%d.svg' % (name, frame), SIZE, draw(name, frame),
                   '%s on her broom, %s' % (name.capitalize(), WHAT[frame]))
    for sway in range(2):
        yield ('p_nuria%d.svg' % sway, SIZE, draw('nuri', 0, sway + 1),
               'Nuri on her broom, idle, her tails swayed %s' % ('down' if sway == 0 else 'up'))
    for name, rows in EXPRESSIONS.items():
        yield 'p_Eye%s.svg' % name, (8, 6), expression(rows), 'An expression over the body\'s eye'
    for frame in range(2):
        yield 'houki%d.svg' % frame, (64, 12), broom(frame), 'The broom under the body, its straw fluttering'
    yield 'houki_e.svg', (16, 16), glow(), 'The spark at the broom\'s tip'


def main():
    for file, size, colours, what in pictures():
        w, h = (size, size) if isinstance(size, int) else size
        text = svg(colours, w, h, '%s. Drawn by tools/heroines/heroines.py: change it there.' % what)
        with open(os.path.join(PICTURES, file), 'w') as f:
            f.write(text)


if __name__ == '__main__':
    main()
