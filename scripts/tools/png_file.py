"""PNG writing for the picture scripts of scripts/tools/: 8-bit RGBA, no filter, standard library
only, so that every drawn picture is reproduced byte for byte."""
import struct
import zlib


def _byte(value):
    return max(0, min(255, round(value * 255)))


def write_rgba(path, width, height, pixel_rows):
    """Rows of (r, g, b, a) values in 0..1, top row first."""
    raw = bytearray()
    for row in pixel_rows:
        raw.append(0)  # no filter
        for pixel in row:
            raw += bytes(_byte(v) for v in pixel)
    _write(path, width, height, raw)


def write_white_alpha(path, width, height, alpha_rows):
    """White with the given alpha: rows of values in 0..1, top row first."""
    raw = bytearray()
    for row in alpha_rows:
        raw.append(0)
        for a in row:
            raw += bytes((255, 255, 255, _byte(a)))
    _write(path, width, height, raw)


def _write(path, width, height, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)
