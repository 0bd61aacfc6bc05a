# Writes the catalogue's two selection marks: a rounded outline in the accent colour and a
# faint one, 128x128 RGBA.
import struct, zlib, math
def png(path, w, h, px):
    raw = b"".join(b"\x00" + bytes(px[y*w*4:(y+1)*w*4]) for y in range(h))
    def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
def ring(color, thickness, radius=20, size=128):
    px = []
    for y in range(size):
        for x in range(size):
            # distance outside the rounded rect's inner edge, in pixels
            cx = min(max(x + 0.5, radius), size - radius); cy = min(max(y + 0.5, radius), size - radius)
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            inside_outer = radius - d  # >0 inside the outer edge
            a = max(0.0, min(1.0, inside_outer + 0.5)) * max(0.0, min(1.0, d - (radius - thickness) + 0.5))
            px += [color[0], color[1], color[2], int(color[3] * a)]
    return px
png("content/textures/catalogue/selected_border.png", 128, 128, ring((255, 77, 109, 255), 6))
png("content/textures/catalogue/unselected_border.png", 128, 128, ring((255, 255, 255, 40), 2))

# The sample web catalogue's two thumbnails, 160x160: pale petals falling on rose, warm
# fireflies glowing on night blue.
import random
def thumbnail(path, background, color, count, radius, seed, glow):
    rng = random.Random(seed)
    size = 160
    px = []
    spots = [(rng.uniform(10, 150), rng.uniform(10, 150), rng.uniform(0.5, 1.0) * radius) for _ in range(count)]
    for y in range(size):
        for x in range(size):
            r, g, b = background
            for sx, sy, sr in spots:
                if glow:
                    d = math.hypot(x - sx, y - sy) / sr
                    a = max(0.0, 1.0 - d) ** 2
                else:
                    # a petal: an ellipse leaning to the right
                    dx, dy = x - sx, y - sy
                    u, v = (dx + dy) / 1.414, (dx - dy) / 1.414
                    a = 1.0 if (u / sr) ** 2 + (v / (sr * 0.55)) ** 2 <= 1 else 0.0
                r, g, b = (r + (color[0] - r) * a, g + (color[1] - g) * a, b + (color[2] - b) * a)
            px += [int(r), int(g), int(b), 255]
    png(path, size, size, px)
thumbnail("content/sample/thumbnails/petals.png", (214, 92, 122), (255, 226, 234), 14, 16, 3, False)
thumbnail("content/sample/thumbnails/fireflies.png", (22, 28, 58), (255, 214, 102), 18, 22, 5, True)
