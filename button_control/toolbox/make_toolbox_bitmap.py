#!/usr/bin/env python3
"""Draws Fadewell's toolbox picture: a 16 x 15, 24-bit BMP of a tiny
gradient button (light frame, dark bottom and right edge, a small icon square
on the left and a caption stroke on the right). Writes 30000.bmp beside it."""

import os
import struct

W, H = 16, 15
TOP, BOTTOM = (0xF8, 0xE8, 0x90), (0xD0, 0x98, 0x20)  # RGB, yellow gradient
LIGHT, DARK = (0xF5, 0xF5, 0xF5), (0x50, 0x50, 0x50)
BACKGROUND = (0xC0, 0xC0, 0xC0)
ICON, CAPTION = (0x30, 0x60, 0xC0), (0x20, 0x60, 0x00)


def pixel(x, y):
    if y in (0, H - 1) or x in (0, W - 1):
        return BACKGROUND
    if y == H - 2 or x == W - 2:
        return DARK
    if y == 1 or x == 1:
        return LIGHT
    if 3 <= x <= 5 and 5 <= y <= 9:
        return ICON
    if 8 <= x <= 12 and y == 7:
        return CAPTION
    t = (y - 2) / (H - 5)
    return tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM))


def main():
    stride = W * 3  # 48 bytes: already a multiple of four, no row padding
    pixels = bytearray()
    for y in reversed(range(H)):  # bottom-up rows
        for x in range(W):
            r, g, b = pixel(x, y)
            pixels += bytes((b, g, r))
    header = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, stride * H, 2835, 2835, 0, 0)
    size = 14 + len(header) + len(pixels)
    file_header = struct.pack("<2sIHHI", b"BM", size, 0, 0, 14 + len(header))
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "30000.bmp")
    with open(out, "wb") as f:
        f.write(file_header + header + pixels)


if __name__ == "__main__":
    main()
