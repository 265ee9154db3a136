"""Signed-distance shapes and a tiny RGBA canvas for drawing the game's UI sprites.

Distances are in pixels, negative inside. Coverage of a pixel is taken from the distance at its centre
(clamped to a one-pixel ramp), which gives smooth edges without supersampling.
"""
import math
import struct
import zlib


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(cx, cy, hw, hh, radius=0.0):
    def sd(x, y):
        qx = abs(x - cx) - (hw - radius)
        qy = abs(y - cy) - (hh - radius)
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return sd


def capsule(ax, ay, bx, by, r):
    def sd(x, y):
        px, py = x - ax, y - ay
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy
        h = 0.0 if length2 == 0 else max(0.0, min(1.0, (px * dx + py * dy) / length2))
        return math.hypot(px - dx * h, py - dy * h) - r
    return sd


def polygon(points):
    n = len(points)

    def sd(x, y):
        d = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            length2 = ex * ex + ey * ey
            h = 0.0 if length2 == 0 else max(0.0, min(1.0, (wx * ex + wy * ey) / length2))
            d = min(d, math.hypot(wx - ex * h, wy - ey * h))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (ey if ey != 0 else 1e-9):
                inside = not inside
        return -d if inside else d
    return sd


def ring(cx, cy, r, thickness):
    c = circle(cx, cy, r)
    return lambda x, y: abs(c(x, y)) - thickness / 2.0


def arc(cx, cy, r, thickness, start_deg, end_deg):
    """A ring between two angles (degrees, counter-clockwise from +x, y down as in images)."""
    rg = ring(cx, cy, r, thickness)
    a0, a1 = math.radians(start_deg), math.radians(end_deg)
    ends = [(cx + r * math.cos(a), cy - r * math.sin(a)) for a in (a0, a1)]

    def sd(x, y):
        a = math.atan2(-(y - cy), x - cx)
        t = (a - a0) % (2 * math.pi)
        if t <= (a1 - a0) % (2 * math.pi):
            return rg(x, y)
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - thickness / 2.0
    return sd


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def intersect(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def grow(shape, amount):
    return lambda x, y: shape(x, y) - amount


def rotate(shape, cx, cy, degrees):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))

    def sd(x, y):
        dx, dy = x - cx, y - cy
        return shape(cx + dx * c + dy * s, cy - dx * s + dy * c)
    return sd


def hex_color(text, alpha=1.0):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4)) + (alpha,)


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, shape, color, gradient=None):
        """Paints shape over what is there; gradient (top colour, bottom colour) replaces color."""
        r, g, b, a = color if color else gradient[0]
        for y in range(self.height):
            if gradient:
                t = y / max(1, self.height - 1)
                top, bottom = gradient
                r, g, b, a = (top[i] + (bottom[i] - top[i]) * t for i in range(4))
            row = y * self.width
            for x in range(self.width):
                d = shape(x + 0.5, y + 0.5)
                if d >= 0.5:
                    continue
                cover = 1.0 if d <= -0.5 else 0.5 - d
                sa = a * cover
                p = self.px[row + x]
                da = p[3]
                oa = sa + da * (1.0 - sa)
                if oa <= 0:
                    continue
                for i, sc in enumerate((r, g, b)):
                    p[i] = (sc * sa + p[i] * da * (1.0 - sa)) / oa
                p[3] = oa

    def save(self, path):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for x in range(self.width):
                p = self.px[y * self.width + x]
                raw.extend(int(round(max(0.0, min(1.0, v)) * 255)) for v in p)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", header))
            f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
            f.write(chunk(b"IEND", b""))
