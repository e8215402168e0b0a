#!/usr/bin/env python3
"""Draws the full-screen login's background picture, ZrUserUI/Png/bg.png:
a calm blue gradient, a faint chromatogram trace and the name "Orvel".

Usage: scripts/login-background.py [out.png]   (plain Python, no packages)
"""
import math
import os
import struct
import sys
import zlib

W, H = 1920, 1080
TOP = (18, 52, 86)       # upper left
BOTTOM = (40, 110, 140)  # lower right


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def arc_dist(px, py, cx, cy, rx, ry, a0, a1):
    """Distance to an elliptic arc from angle a0 to a1 (radians, y down)."""
    best = 1e9
    steps = 48
    prev = None
    for i in range(steps + 1):
        a = a0 + (a1 - a0) * i / steps
        p = (cx + rx * math.cos(a), cy + ry * math.sin(a))
        if prev:
            best = min(best, seg_dist(px, py, prev[0], prev[1], p[0], p[1]))
        prev = p
    return best


# The word, letter by letter, in a box 100 units high (x, y down).
def word_strokes():
    strokes = []
    # O
    strokes.append(("arc", 40, 50, 36, 46, 0, 2 * math.pi))
    # r
    strokes.append(("seg", 100, 36, 100, 96))
    strokes.append(("arc", 128, 64, 28, 28, math.pi, 1.62 * math.pi))
    # v
    strokes.append(("seg", 158, 36, 182, 96))
    strokes.append(("seg", 182, 96, 206, 36))
    # e
    strokes.append(("seg", 222, 66, 278, 66))
    strokes.append(("arc", 250, 66, 28, 30, 0.3 * math.pi, 2 * math.pi))
    # l
    strokes.append(("seg", 300, 0, 300, 96))
    return strokes


def word_dist(ux, uy, strokes):
    best = 1e9
    for s in strokes:
        if s[0] == "seg":
            d = seg_dist(ux, uy, *s[1:])
        else:
            d = arc_dist(ux, uy, *s[1:])
        best = min(best, d)
    return best


def trace_y(x):
    """A baseline with three peaks, in pixels."""
    base = H * 0.80 - 0.02 * (x - W / 2) * 0.3
    y = base
    for centre, height, width in ((0.30, 170, 22), (0.52, 260, 30), (0.74, 120, 26)):
        y -= height * math.exp(-((x - centre * W) / width) ** 2 / 2)
    return y


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "ZrUserUI", "Png", "bg.png")
    strokes = word_strokes()
    scale = 2.2                     # pixels per word unit
    ox, oy = W * 0.08, H * 0.14     # word's top left
    half = 7.5 / scale              # stroke half width in word units
    word_box = (ox - 20, oy - 20, ox + 320 * scale + 20, oy + 100 * scale + 20)
    trace = [trace_y(x) for x in range(W)]

    rows = []
    for y in range(H):
        row = bytearray([0])
        for x in range(W):
            t = (x / W * 0.35 + y / H * 0.65)
            c = mix(TOP, BOTTOM, t)
            # The trace: a soft light line.
            d = abs(y - trace[x])
            if d < 6:
                a = 0.22 * max(0.0, 1 - d / 6) ** 1.5
                c = mix(c, (190, 225, 235), a)
            # The word, white with a smooth edge.
            if word_box[0] <= x <= word_box[2] and word_box[1] <= y <= word_box[3]:
                dd = word_dist((x - ox) / scale, (y - oy) / scale, strokes) - half
                if dd < 1:
                    a = 0.92 * max(0.0, min(1.0, 0.5 - dd * scale / 1.5))
                    c = mix(c, (245, 248, 250), a)
            row += bytes(c)
        rows.append(bytes(row))

    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
