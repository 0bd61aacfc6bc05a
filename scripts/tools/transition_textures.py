#!/usr/bin/env python3
"""Writes the pictures the slide templates draw over the photo to content/textures/transitions/.

- rays.png: soft light rays from the centre, white with the shape in the alpha channel, for
  the radial reveal's turning glow.
- vignette.png: black with alpha rising toward the corners, for the grey flash's moody frame.

Sampled 3x3 per pixel for even edges. Standard library only (zlib for the PNG encoding).

    scripts/tools/transition_textures.py [OUTPUT_FOLDER]
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png_file  # noqa: E402

SAMPLES = 3




def sampled(size, alpha_at):
    """Rows of alpha values, each the mean of SAMPLES x SAMPLES points of alpha_at(x, y) with
    x and y in -1..1 (y up)."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = ((px + (sx + 0.5) / SAMPLES) / size) * 2 - 1
                    y = 1 - ((py + (sy + 0.5) / SAMPLES) / size) * 2
                    total += alpha_at(x, y)
            row.append(total / (SAMPLES * SAMPLES))
        rows.append(row)
    return rows


def rays(x, y):
    # Twelve rays of uneven width that fade out with the distance, over a faint centre glow.
    r = math.hypot(x, y)
    if r > 1:
        return 0.0
    angle = math.atan2(y, x)
    beam = 0.5 + 0.5 * math.cos(12 * angle) * (0.75 + 0.25 * math.cos(5 * angle + 1.3))
    beam = max(0.0, beam) ** 3
    fade = (1 - r) ** 1.2
    return min(1.0, beam * fade * 0.9 + 0.25 * (1 - r) ** 4)


def vignette(x, y):
    # Clear in the middle, darkening smoothly toward the edges and most in the corners.
    r = math.hypot(x * 0.92, y * 0.92)
    t = max(0.0, min(1.0, (r - 0.45) / 0.85))
    return 0.85 * t * t * (3 - 2 * t)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "textures", "transitions")
    os.makedirs(out, exist_ok=True)
    size = 512
    png_file.write_rgba(os.path.join(out, "rays.png"), size, size,
              [[(1, 1, 1, a) for a in row] for row in sampled(size, rays)])
    size = 256
    png_file.write_rgba(os.path.join(out, "vignette.png"), size, size,
              [[(0, 0, 0, a) for a in row] for row in sampled(size, vignette)])
    print("wrote", out)


if __name__ == "__main__":
    main()
