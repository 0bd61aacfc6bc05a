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
