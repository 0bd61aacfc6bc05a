#!/usr/bin/env python3
"""Writes the editor screen's pictures to content/textures/ui/: its line icons and rounded shapes.

Every picture is white with its shape in the alpha channel, so that one picture serves any
colour: the editor's images tint it (icons grey or black, buttons in the accent colour). Shapes
are signed distances drawn at twice the size and averaged down 2x2, so edges stay smooth.
Large rounded rectangles only work out their corners; the rest of them is solid.
Standard library only, like scripts/tools/particle_textures.py.

    scripts/tools/editor_pictures.py [OUTPUT_FOLDER]
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png_file  # noqa: E402




def write_flat_alpha(path, width, height, alpha):
    """White with the given alpha: a flat list of 0..1 values, rows top first."""
    rows = (alpha[y * width:(y + 1) * width] for y in range(height))
    png_file.write_white_alpha(path, width, height, rows)


# --- signed distances, in units of the icon's 0..1 square (y down)

def d_segment(px, py, ax, ay, bx, by):
    vx, vy, wx, wy = bx - ax, by - ay, px - ax, py - ay
    t = max(0.0, min(1.0, (wx * vx + wy * vy) / (vx * vx + vy * vy)))
    return math.hypot(wx - vx * t, wy - vy * t)


def d_box(px, py, cx, cy, hw, hh, r):
    """Rounded box centred at (cx, cy) with half sizes hw, hh and corner radius r."""
    qx, qy = abs(px - cx) - hw + r, abs(py - cy) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def d_arc(px, py, cx, cy, r, start, end):
    """Distance to a circle's arc from angle `start` to `end` (radians, clockwise on screen)."""
    a = math.atan2(py - cy, px - cx) % (2 * math.pi)
    s, e = start % (2 * math.pi), end % (2 * math.pi)
    inside = (s <= a <= e) if s <= e else (a >= s or a <= e)
    if inside:
        return abs(math.hypot(px - cx, py - cy) - r)
    return min(math.hypot(px - cx - r * math.cos(s), py - cy - r * math.sin(s)),
               math.hypot(px - cx - r * math.cos(e), py - cy - r * math.sin(e)))


def d_triangle(px, py, pts):
    """Signed distance to a filled triangle (negative inside)."""
    d = min(d_segment(px, py, *pts[i], *pts[(i + 1) % 3]) for i in range(3))
    sign = []
    for i in range(3):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % 3]
        sign.append((bx - ax) * (py - ay) - (by - ay) * (px - ax) > 0)
    return -d if all(sign) or not any(sign) else d


def render(size, shape):
    """Renders `shape(x, y) -> coverage-ready signed distance in icon units` at `size` pixels."""
    big = size * 2
    cover = []
    for y in range(big):
        for x in range(big):
            d = shape((x + 0.5) / big, (y + 0.5) / big) * big
            cover.append(max(0.0, min(1.0, 0.5 - d)))
    out = []
    for y in range(size):
        for x in range(size):
            i = 2 * y * big + 2 * x
            out.append((cover[i] + cover[i + 1] + cover[i + big] + cover[i + big + 1]) / 4)
    return out


STROKE = 0.036  # half the line width: 4.6 px of a 64 px icon


def stroke(d):
    return d - STROKE


def icon_transitions(x, y):
    back = abs(d_box(x, y, 0.42, 0.42, 0.22, 0.22, 0.07))
    front = d_box(x, y, 0.58, 0.58, 0.22, 0.22, 0.07)
    # The back square is hidden where the front one covers it.
    back = max(back, -(front - 0.05))
    return stroke(min(back, abs(front)))


def sparkle(x, y, cx, cy, r):
    """A four-pointed star with curved sides (the points' distance is r)."""
    dx, dy = abs(x - cx) / r, abs(y - cy) / r
    f = (math.sqrt(dx) + math.sqrt(dy)) ** 2
    return (f - 1) * r * 0.35


def icon_particles(x, y):
    return min(sparkle(x, y, 0.42, 0.56, 0.36), sparkle(x, y, 0.78, 0.22, 0.16),
               math.hypot(x - 0.8, y - 0.8) - 0.05)


def icon_music(x, y):
    stems = min(d_segment(x, y, 0.38, 0.72, 0.38, 0.22), d_segment(x, y, 0.76, 0.64, 0.76, 0.16))
    beam = d_segment(x, y, 0.38, 0.22, 0.76, 0.16)
    heads = min(math.hypot((x - 0.29) / 1.15, y - 0.74) - 0.09,
                math.hypot((x - 0.67) / 1.15, y - 0.66) - 0.09)
    return min(stroke(min(stems, beam)), heads)


def icon_duration(x, y):
    ring = abs(math.hypot(x - 0.5, y - 0.52) - 0.34)
    hands = min(d_segment(x, y, 0.5, 0.52, 0.5, 0.32), d_segment(x, y, 0.5, 0.52, 0.64, 0.6))
    crown = d_segment(x, y, 0.42, 0.1, 0.58, 0.1)
    return stroke(min(ring, hands, crown))


def icon_gallery(x, y):
    frame = abs(d_box(x, y, 0.46, 0.54, 0.32, 0.26, 0.07))
    hill = min(d_segment(x, y, 0.2, 0.72, 0.38, 0.52), d_segment(x, y, 0.38, 0.52, 0.54, 0.68),
               d_segment(x, y, 0.48, 0.62, 0.58, 0.54), d_segment(x, y, 0.58, 0.54, 0.72, 0.7))
    sun = math.hypot(x - 0.6, y - 0.4) - 0.05
    plus = min(d_segment(x, y, 0.84, 0.1, 0.84, 0.3), d_segment(x, y, 0.74, 0.2, 0.94, 0.2))
    frame = max(frame, -(math.hypot(x - 0.84, y - 0.2) - 0.16))
    return min(stroke(min(frame, hill, plus)), sun)


def icon_arrange(x, y):
    cells = [abs(d_box(x, y, cx, cy, 0.14, 0.14, 0.05)) for cx in (0.32, 0.68) for cy in (0.32, 0.68)]
    return stroke(min(cells))


def icon_text(x, y):
    t = min(d_segment(x, y, 0.24, 0.2, 0.76, 0.2), d_segment(x, y, 0.5, 0.2, 0.5, 0.8),
            d_segment(x, y, 0.24, 0.2, 0.24, 0.28), d_segment(x, y, 0.76, 0.2, 0.76, 0.28),
            d_segment(x, y, 0.4, 0.8, 0.6, 0.8))
    return stroke(t)


def icon_back(x, y):
    return stroke(min(d_segment(x, y, 0.62, 0.2, 0.32, 0.5), d_segment(x, y, 0.32, 0.5, 0.62, 0.8)))


def icon_export(x, y):
    arrow = min(d_segment(x, y, 0.5, 0.14, 0.5, 0.6), d_segment(x, y, 0.3, 0.32, 0.5, 0.14),
                d_segment(x, y, 0.7, 0.32, 0.5, 0.14))
    tray = min(d_segment(x, y, 0.2, 0.56, 0.2, 0.84), d_segment(x, y, 0.2, 0.84, 0.8, 0.84),
               d_segment(x, y, 0.8, 0.84, 0.8, 0.56))
    return stroke(min(arrow, tray))


def icon_replay(x, y):
    arc = d_arc(x, y, 0.5, 0.52, 0.3, math.radians(-60), math.radians(210))
    head = d_triangle(x, y, [(0.58, 0.08), (0.82, 0.3), (0.56, 0.36)])
    return min(stroke(arc), head)


def icon_play(x, y):
    return d_triangle(x, y, [(0.3, 0.18), (0.82, 0.5), (0.3, 0.82)]) - 0.03


def icon_pause(x, y):
    """Two bars as tall as the play triangle, so the control keeps its weight when it flips."""
    return min(d_box(x, y, 0.36, 0.5, 0.09, 0.32, 0.04), d_box(x, y, 0.64, 0.5, 0.09, 0.32, 0.04))


def icon_close(x, y):
    return stroke(min(d_segment(x, y, 0.26, 0.26, 0.74, 0.74), d_segment(x, y, 0.74, 0.26, 0.26, 0.74)))


def icon_shuffle(x, y):
    lines = min(d_segment(x, y, 0.16, 0.3, 0.36, 0.3), d_segment(x, y, 0.36, 0.3, 0.64, 0.7),
                d_segment(x, y, 0.64, 0.7, 0.8, 0.7), d_segment(x, y, 0.16, 0.7, 0.36, 0.7),
                d_segment(x, y, 0.36, 0.7, 0.64, 0.3), d_segment(x, y, 0.64, 0.3, 0.8, 0.3))
    heads = min(d_triangle(x, y, [(0.76, 0.18), (0.92, 0.3), (0.76, 0.42)]),
                d_triangle(x, y, [(0.76, 0.58), (0.92, 0.7), (0.76, 0.82)]))
    return min(stroke(lines), heads)


def icon_spinner(x, y):
    return d_arc(x, y, 0.5, 0.5, 0.4, math.radians(-90), math.radians(180)) - 0.05


def icon_circle(x, y):
    return math.hypot(x - 0.5, y - 0.5) - 0.46


def icon_ring(x, y):
    return abs(math.hypot(x - 0.5, y - 0.5) - 0.42) - 0.04


ICONS = {
    "icon_transitions": icon_transitions, "icon_particles": icon_particles, "icon_music": icon_music,
    "icon_duration": icon_duration, "icon_gallery": icon_gallery, "icon_arrange": icon_arrange,
    "icon_text": icon_text, "icon_back": icon_back, "icon_export": icon_export,
    "icon_replay": icon_replay, "icon_play": icon_play,
    "icon_pause": icon_pause, "icon_close": icon_close,
    "icon_shuffle": icon_shuffle, "spinner": icon_spinner, "circle": icon_circle, "ring": icon_ring,
}


def rounded_rect(width, height, radius, border=0.0):
    """A filled (border 0) or outlined rounded rectangle of exactly width x height pixels."""
    out = [0.0] * (width * height)
    for y in range(height):
        for x in range(width):
            corner_x = x < radius or x >= width - radius
            corner_y = y < radius or y >= height - radius
            if not (corner_x and corner_y):
                # Straight edges: solid, or a band `border` wide along the edge.
                if border <= 0:
                    out[y * width + x] = 1.0
                else:
                    edge = min(x, y, width - 1 - x, height - 1 - y)
                    out[y * width + x] = max(0.0, min(1.0, border - edge))
                continue
            total = 0.0
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    d = d_box(x + sx, y + sy, width / 2, height / 2, width / 2, height / 2, radius)
                    if border > 0:
                        d = abs(d + border / 2) - border / 2
                    total += max(0.0, min(1.0, 0.5 - d))
            out[y * width + x] = total / 4
    return out


def soft_shadow(width, height, margin):
    """A shadow around a rectangle inset `margin` pixels: clear inside, fading out over the
    margin, so that it can be drawn over the edge of what it shades."""
    out = []
    for y in range(height):
        for x in range(width):
            d = d_box(x + 0.5, y + 0.5, width / 2, height / 2, width / 2 - margin,
                      height / 2 - margin, 0)
            t = max(0.0, min(1.0, d / margin))
            out.append(0.0 if d <= 0 else (1 - t * t * (3 - 2 * t)))
    return out


# Exact display sizes, so that corners keep their radius (the engine's images do not slice).
SHAPES = {
    "card_dialog": (880, 440, 32, 0), "card_resolution": (880, 900, 32, 0),
    "button_primary": (360, 104, 52, 0), "button_outline": (360, 104, 52, 3),
    "button_export": (184, 80, 40, 0), "pill": (120, 76, 38, 0),
    "thumbnail_border": (200, 200, 16, 6), "thumbnail_mask": (200, 200, 16, 0),
    "track": (640, 16, 8, 0), "option": (760, 112, 24, 0), "option_outline": (760, 112, 24, 3),
    "replay_disc": (200, 200, 100, 0),
}


def corner(size):
    """The top-left corner of a rounded sheet: a quarter disc of radius `size` (flip it for
    the other corners), so that a sheet of any width keeps round corners."""
    out = []
    for y in range(size):
        for x in range(size):
            total = 0.0
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    d = math.hypot(size - (x + sx), size - (y + sy)) - size
                    total += max(0.0, min(1.0, 0.5 - d))
            out.append(total / 4)
    return out

# Around previews of about 620x1100, 980x980 and 980x550 units with 40 units of shadow.
SHADOWS = {"shadow_portrait": (200, 337, 11), "shadow_square": (304, 304, 11),
           "shadow_landscape": (304, 181, 11)}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "content", "textures", "ui")
    os.makedirs(folder, exist_ok=True)
    for name, shape in ICONS.items():
        write_flat_alpha(os.path.join(folder, name + ".png"), 128, 128, render(128, shape))
    for name, (w, h, r, border) in SHAPES.items():
        write_flat_alpha(os.path.join(folder, name + ".png"), w, h, rounded_rect(w, h, r, border))
    write_flat_alpha(os.path.join(folder, "corner.png"), 40, 40, corner(40))
    for name, (w, h, blur) in SHADOWS.items():
        write_flat_alpha(os.path.join(folder, name + ".png"), w, h, soft_shadow(w, h, blur))


if __name__ == "__main__":
    main()
