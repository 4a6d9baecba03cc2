# Small pictures drawn to the pixel: shapes in picture coordinates are sampled onto the pixel grid
# (a pixel belongs to a shape when half of it is covered), painted in layers, then finished the way
# the game's sprites look: a 1-pixel outline a shade darker than the fill where the picture meets
# the transparent key, light along the upper left, shade along the lower right. The result is
# written as an SVG of whole-pixel runs, which librsvg renders exactly at 1x.
import math

SAMPLES = 4  # per pixel side


def ellipse(cx, cy, rx, ry, turn=0.0):
    c, s = math.cos(math.radians(turn)), math.sin(math.radians(turn))

    def inside(x, y):
        u, v = (x - cx) * c + (y - cy) * s, -(x - cx) * s + (y - cy) * c
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0
    return inside


def circle(cx, cy, r):
    return ellipse(cx, cy, r, r)


def poly(*points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
        return hit
    return inside


def capsule(x0, y0, x1, y1, r):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= r * r
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def cells(points):
    """The shape of a set of whole pixels."""
    points = set(points)
    return lambda x, y: (int(x // 1), int(y // 1)) in points


def grid(rows, left, top):
    """A picture written as text, one character a pixel ('.' or ' ' for none), its first row's first
    character at (left, top): a dict character -> set of pixels."""
    out = {}
    for j, row in enumerate(rows):
        for i, ch in enumerate(row):
            if ch not in '. ':
                out.setdefault(ch, set()).add((left + i, top + j))
    return out


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def pixels(shape, width, height):
    """The pixels at least half covered by shape."""
    out = set()
    half = SAMPLES * SAMPLES / 2
    for py in range(height):
        for px in range(width):
            n = 0
            for j in range(SAMPLES):
                for i in range(SAMPLES):
                    n += shape(px + (i + 0.5) / SAMPLES, py + (j + 0.5) / SAMPLES)
            if n >= half:
                out.add((px, py))
    return out


class Ink:
    """The tones of one colour: light, base, shade and the outline, as 0xRRGGBB."""

    def __init__(self, light, base, shade, line):
        self.light, self.base, self.shade, self.line = light, base, shade, line

    def tone(self, name):
        return getattr(self, name)


class Picture:
    """Layers of shapes, each of an ink and a part; parts shade and outline as one piece."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.owner = {}  # pixel -> index of the layer on top
        self.layers = []  # (ink, part, rim, lit, shaded)
        self.tones = {}  # pixel -> tone forced by hand
        self.marks = {}  # pixel -> colour painted over everything

    def layer(self, shape, ink, part, rim=True, lit=True, shaded=2):
        """rim: outline where this part lies over another part; lit: a light band along the upper
        left; shaded: the depth of the shade band along the lower right (0 for none)."""
        index = len(self.layers)
        self.layers.append((ink, part, rim, lit, shaded))
        for p in pixels(shape, self.width, self.height):
            self.owner[p] = index
            self.tones.pop(p, None)
            self.marks.pop(p, None)

    def tone(self, shape, part, tone):
        """Forces a tone on the pixels of part inside shape."""
        for p in pixels(shape, self.width, self.height):
            if p in self.owner and self.layers[self.owner[p]][1] == part:
                self.tones[p] = tone

    def mark(self, colour, *points):
        for p in points:
            self.marks[p] = colour

    def mark_shape(self, shape, colour):
        self.mark(colour, *pixels(shape, self.width, self.height))

    def part_at(self, p):
        return self.layers[self.owner[p]][1] if p in self.owner else None

    def finish(self):
        """The picture as a dict pixel -> colour; pixels not in it are transparent."""
        out = {}
        for p, index in self.owner.items():
            ink, part, rim, lit, shaded = self.layers[index]
            x, y = p
            near = [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]
            if any(q not in self.owner for q in near):
                tone = 'line'
            elif rim and any(self.owner[q] < index and self.part_at(q) != part for q in near):
                tone = 'line'
            elif p in self.tones:
                tone = self.tones[p]
            elif shaded and any(self.part_at((x + k, y + k)) != part for k in range(1, shaded + 1)):
                tone = 'shade'
            elif lit and any(self.part_at((x - k, y - k)) != part for k in (2, 3)):
                tone = 'light'
            else:
                tone = 'base'
            out[p] = ink.tone(tone)
        out.update(self.marks)
        return out


def svg(colours, width, height, comment):
    """An SVG of the pixels, one path of whole-pixel runs per colour."""
    runs = {}
    for y in range(height):
        x = 0
        while x < width:
            c = colours.get((x, y))
            if c is None:
                x += 1
                continue
            start = x
            while x < width and colours.get((x, y)) == c:
                x += 1
            runs.setdefault(c, []).append('M%d,%dh%dv1h-%dz' % (start, y, x - start, x - start))
    lines = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d" width="%d" height="%d" '
             'shape-rendering="crispEdges">' % (width, height, width, height),
             '  <!-- %s -->' % comment]
    for c in sorted(runs):
        lines.append('  <path fill="#%06x" d="%s"/>' % (c, ''.join(runs[c])))
    lines.append('</svg>')
    return '\n'.join(lines) + '\n'
