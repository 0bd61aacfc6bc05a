#!/usr/bin/env python3
"""Writes the particle pictures of the shipped effects to content/textures/particles/.

Every picture is white with its shape in the alpha channel, so that one picture serves any
colour: particles tint it with their start colour and their material's _TintColor. Shapes are
drawn as signed distances and sampled 4x4 per pixel, which gives soft, even edges at any size.
Standard library only (zlib for the PNG encoding), so it runs anywhere Python 3 does.

    scripts/tools/particle_textures.py [OUTPUT_FOLDER]
"""
import math
import os
import struct
import sys
import zlib

SIZE = 64
SAMPLES = 4


def write_png(path, width, height, alpha_rows):
    """RGBA, 8 bits a channel, white with the given alpha (rows of 0..1 values, top first)."""
    raw = bytearray()
    for row in alpha_rows:
        raw.append(0)  # no filter
        for a in row:
            raw += bytes((255, 255, 255, max(0, min(255, round(a * 255)))))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def render(coverage, width=SIZE, height=SIZE):
    """Alpha rows of `coverage(x, y)`, x and y in -1..1 with y up, averaged over sub-samples."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            total = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / width * 2 - 1
                    y = 1 - (py + (sy + 0.5) / SAMPLES) / height * 2
                    total += coverage(x, y)
            row.append(total / (SAMPLES * SAMPLES))
        rows.append(row)
    return rows


def smooth_step(edge0, edge1, v):
    t = max(0.0, min(1.0, (v - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def snowflake(x, y):
    # Six arms with two pairs of side branches each, over a faint glow.
    r = math.hypot(x, y)
    angle = math.atan2(y, x)
    arm = (angle + math.pi / 6) % (math.pi / 3) - math.pi / 6  # angle to the nearest arm
    along = r * math.cos(arm)
    across = abs(r * math.sin(arm))
    ink = 0.0
    if along < 0.92:
        ink = max(ink, 1 - smooth_step(0.035, 0.075, across))
    for at, length in ((0.45, 0.22), (0.7, 0.15)):
        # A branch leaves the arm at `at`, slanting outward by 60 degrees.
        d = along - at
        if 0 <= d:
            t = d / math.cos(math.pi / 3)
            if t < length:
                off = abs(across - t * math.sin(math.pi / 3))
                ink = max(ink, 1 - smooth_step(0.03, 0.065, off))
    ink = max(ink, 1 - smooth_step(0.08, 0.14, r))
    glow = max(0.0, 1 - r) ** 2 * 0.25
    return max(ink, glow)


def heart(x, y):
    # The signed distance to a heart made of two discs on a square turned by 45 degrees; its
    # point is at the bottom and it fills most of the square.
    px, py = abs(x) * 0.66, y * 0.66 + 0.55
    if px + py > 1.0:
        d = math.hypot(px - 0.25, py - 0.75) - math.sqrt(2) / 4
    else:
        t = 0.5 * max(px + py, 0.0)
        d = math.sqrt(min(px * px + (py - 1) ** 2, (px - t) ** 2 + (py - t) ** 2))
        d *= 1 if px > py else -1
    return 1 - smooth_step(-0.015, 0.015, d)


def bokeh(x, y):
    # An out-of-focus highlight: a filled disc, a touch brighter at its rim.
    r = math.hypot(x, y)
    disc = 1 - smooth_step(0.86, 0.96, r)
    rim = 0.25 * math.exp(-((r - 0.86) / 0.06) ** 2)
    return min(1.0, disc * 0.7 + rim)


def sparkle(x, y):
    # A four-pointed star: two thin crossed rays over a small bright core and a glow.
    r = math.hypot(x, y)
    ray = max(math.exp(-abs(x) * 22) * max(0.0, 1 - abs(y)),
              math.exp(-abs(y) * 22) * max(0.0, 1 - abs(x)))
    core = math.exp(-(r / 0.12) ** 2)
    glow = math.exp(-(r / 0.35) ** 2) * 0.45
    return min(1.0, ray + core + glow)


def bubble(x, y):
    # A soap bubble: a clear inside, a thin bright skin and a highlight at the upper left.
    r = math.hypot(x, y)
    skin = math.exp(-((r - 0.86) / 0.07) ** 2)
    inside = (1 - smooth_step(0.8, 0.9, r)) * 0.12
    highlight = math.exp(-(math.hypot(x + 0.38, y - 0.38) / 0.16) ** 2) * 0.9
    return min(1.0, skin + inside + highlight)


def confetti_sheet():
    """Four confetti shapes stacked in one column (top to bottom): strip, square, disc, triangle."""
    def strip(x, y):
        return (1 - smooth_step(0.9, 0.96, abs(x))) * (1 - smooth_step(0.36, 0.42, abs(y)))

    def square(x, y):
        return (1 - smooth_step(0.74, 0.8, abs(x))) * (1 - smooth_step(0.74, 0.8, abs(y)))

    def disc(x, y):
        return 1 - smooth_step(0.76, 0.84, math.hypot(x, y))

    def triangle(x, y):
        # Equilateral, pointing up: inside all three edges.
        d = max(-y - 0.6, (math.sqrt(3) * abs(x) + y) / 2 - 0.6)
        return 1 - smooth_step(-0.03, 0.03, d)

    rows = []
    for shape in (strip, square, disc, triangle):
        rows += render(shape)
    return rows


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "content", "textures", "particles")
    os.makedirs(out, exist_ok=True)
    for name, shape in (("snowflake", snowflake), ("heart", heart), ("bokeh", bokeh),
                        ("sparkle", sparkle), ("bubble", bubble)):
        write_png(os.path.join(out, name + ".png"), SIZE, SIZE, render(shape))
    write_png(os.path.join(out, "confetti.png"), SIZE, SIZE * 4, confetti_sheet())
    print("particle textures written to", out)


if __name__ == "__main__":
    main()
