#!/usr/bin/env python3
"""Writes the particle pictures of the shipped effects and of the particle objects (their
particles, the bands and glows behind their titles) to content/textures/particles/.

Every picture is white with its shape in the alpha channel, so that one picture serves any
colour: particles tint it with their start colour and their material's _TintColor. Shapes are
drawn as signed distances and sampled 4x4 per pixel, which gives soft, even edges at any size.
Standard library only (zlib for the PNG encoding), so it runs anywhere Python 3 does.

    scripts/tools/particle_textures.py [OUTPUT_FOLDER]
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png_file  # noqa: E402

SIZE = 64
SAMPLES = 4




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


def ember(x, y):
    # A glowing spark: a hot core inside a wide soft halo, stretched a little along y so that
    # rising embers look drawn out by their speed.
    r = math.hypot(x * 1.25, y * 0.8)
    core = 1 - smooth_step(0.1, 0.22, r)
    halo = math.exp(-(r / 0.45) ** 2) * 0.55
    return min(1.0, core + halo)


def petal(x, y):
    # A cherry-blossom petal: a teardrop with a small notch at its wide end and a faint
    # crease along the middle, so that spinning petals catch the light.
    px, py = x / 0.62, (y + 0.1) / 0.88
    d = math.hypot(px, py) - (0.78 + 0.22 * py)
    notch = math.hypot(x, y - 0.82) - 0.13
    d = max(d, -notch / 0.6)
    fill = 1 - smooth_step(-0.04, 0.04, d)
    crease = math.exp(-(x / 0.05) ** 2) * max(0.0, 0.7 - abs(y)) * 0.25
    return max(0.0, fill - crease)


def flare(x, y):
    # A lens flare's ghost: a soft core, a thin ring and six faint streaks.
    r = math.hypot(x, y)
    core = math.exp(-(r / 0.22) ** 2)
    ring = math.exp(-((r - 0.72) / 0.05) ** 2) * 0.35
    angle = math.atan2(y, x)
    streaks = (abs(math.cos(3 * angle)) ** 40) * max(0.0, 1 - r) * 0.5
    return min(1.0, core + ring + streaks)


def light_leak(x, y):
    # A light leak: a large, very soft blob, brighter towards one side.
    r = math.hypot(x * 0.8 + 0.1, y)
    return max(0.0, 1 - r) ** 1.6


def soft_band(x, y):
    # The translucent band behind a title: full across, fading out at its top and bottom
    # edges and towards both ends.
    across = 1 - smooth_step(0.35, 1.0, abs(y))
    along = 1 - smooth_step(0.55, 1.0, abs(x))
    return across * along


def soft_glow(x, y):
    # A faint round glow that fades to nothing at its rim: light enough behind a white title
    # that the title still reads.
    r = math.hypot(x, y)
    return 0.32 * max(0.0, 1 - r) ** 2




def warm_leak_picture(size=128):
    """The coloured light leak laid over a whole canvas: amber at the left edge through rose to
    nothing at the right, so greying it shows."""
    alpha = render(lambda x, y: max(0.0, 1 - math.hypot((x + 1) * 0.62, y * 0.9)) ** 1.3,
                   size, size)
    rows = []
    for py, row in enumerate(alpha):
        out = []
        for px, a in enumerate(row):
            t = px / (size - 1)
            colour = (1.0, 0.62 + 0.2 * (1 - t) - 0.25 * t, 0.25 + 0.35 * t)
            out.append((*colour, a))
        rows.append(out)
    return rows


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "content", "textures", "particles")
    os.makedirs(out, exist_ok=True)
    for name, shape in (("snowflake", snowflake), ("heart", heart), ("bokeh", bokeh),
                        ("sparkle", sparkle), ("bubble", bubble)):
        png_file.write_white_alpha(os.path.join(out, name + ".png"), SIZE, SIZE, render(shape))
    png_file.write_white_alpha(os.path.join(out, "confetti.png"), SIZE, SIZE * 4, confetti_sheet())
    # The particle objects' own particles and pictures.
    for name, shape in (("ember", ember), ("petal", petal), ("flare", flare)):
        png_file.write_white_alpha(os.path.join(out, name + ".png"), SIZE, SIZE, render(shape))
    png_file.write_white_alpha(os.path.join(out, "light_leak.png"), 128, 128, render(light_leak, 128, 128))
    png_file.write_white_alpha(os.path.join(out, "band.png"), 256, 64, render(soft_band, 256, 64))
    png_file.write_white_alpha(os.path.join(out, "glow.png"), 128, 128, render(soft_glow, 128, 128))
    png_file.write_rgba(os.path.join(out, "warm_leak.png"), 128, 128, warm_leak_picture())
    print("particle textures written to", out)


if __name__ == "__main__":
    main()
