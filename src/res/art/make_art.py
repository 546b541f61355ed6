#!/usr/bin/env python3
"""Draws the wizard's artwork: the program icon at 16-256 px (Wizard.ico,
WizardSmall.ico) and the 49 x 49 header bitmap (Header.bmp). Run it after
changing the drawing; the files it writes are kept in the tree."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
BLUE = (32, 92, 170)
LIGHT = (90, 160, 230)
WHITE = (255, 255, 255)


def disc_pixels(n):
    """RGBA rows, top first: a blue disc with a light rim and a white arrow
    pointing up out of a tray (a bootable medium being written)."""
    rows = []
    c = (n - 1) / 2.0
    r = n / 2.0 - 0.5
    for y in range(n):
        row = []
        for x in range(n):
            d = math.hypot(x - c, y - c)
            if d > r + 0.5:
                row.append((0, 0, 0, 0))
                continue
            alpha = 255 if d <= r - 0.5 else int(255 * (r + 0.5 - d))
            colour = LIGHT if d > r * 0.86 else BLUE
            u, v = (x - c) / r, (y - c) / r  # -1..1
            arrow_head = v < -0.05 and abs(u) < (0.05 + v + 0.62) * 0.9 and v > -0.62
            arrow_stem = abs(u) < 0.14 and -0.1 <= v <= 0.3
            tray = 0.42 <= v <= 0.56 and abs(u) < 0.5
            if arrow_head or arrow_stem or tray:
                colour = WHITE
            row.append(colour + (alpha,))
        rows.append(row)
    return rows


def bmp_entry(n):
    rows = disc_pixels(n)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((n + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + xor + bytes(mask)


def png_entry(n):
    rows = disc_pixels(n)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_icon(name, sizes):
    images = [png_entry(n) if n >= 256 else bmp_entry(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(out + b"".join(images))


def write_header(name, n=49):
    rows = disc_pixels(n - 6)
    stride = (n * 3 + 3) & ~3
    pixels = bytearray()
    for y in reversed(range(n)):
        line = bytearray()
        for x in range(n):
            colour = WHITE
            if 3 <= x < n - 3 and 3 <= y < n - 3:
                r, g, b, a = rows[y - 3][x - 3]
                colour = tuple((a * c + (255 - a) * 255) // 255 for c in (r, g, b))
            line += bytes((colour[2], colour[1], colour[0]))
        pixels += line + bytes(stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, n, n, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(head + info + pixels)


if __name__ == "__main__":
    write_icon("Wizard.ico", [16, 20, 24, 32, 40, 48, 64, 96, 128, 256])
    write_icon("WizardSmall.ico", [16, 20, 24, 32])
    write_header("Header.bmp")
