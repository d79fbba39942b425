#!/usr/bin/env python3
"""Converts a 24- or 32-bit ZPixmap XWD screenshot (as xwd writes it) to PNG.

Usage: xwd2png.py IN.xwd OUT.png
"""

import struct
import sys
import zlib

from xwdlook import read


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(source, target):
    width, height, rgb = read(source)
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        rows += rgb[3 * width * y:3 * width * (y + 1)]
    png = b"\x89PNG\r\n\x1a\n"
    png += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += png_chunk(b"IDAT", zlib.compress(bytes(rows), 6))
    png += png_chunk(b"IEND", b"")
    open(target, "wb").write(png)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
