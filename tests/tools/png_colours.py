#!/usr/bin/env python3
"""Prints the width, the height and the number of distinct pixel colours of a PNG
(8-bit RGB or RGBA, not interlaced, as headless Chromium writes its screenshots).

  tests/tools/png_colours.py shot.png    # "1280 1400 312"
"""

import struct
import sys
import zlib


def paeth(left, up, up_left):
    estimate = left + up - up_left
    near = min((abs(estimate - left), 0), (abs(estimate - up), 1), (abs(estimate - up_left), 2))
    return (left, up, up_left)[near[1]]


def rows(data, width, height, channels):
    stride = width * channels
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind, line = data[at], bytearray(data[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + previous[i]) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + previous[i]) // 2) & 255
            elif kind == 4:
                line[i] = (line[i] + paeth(left, previous[i], up_left)) & 255
        yield line
        previous = line


def main():
    png = open(sys.argv[1], "rb").read()
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG")
    at, idat = 8, b""
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        sys.exit("only 8-bit RGB or RGBA PNGs without interlace are read")
    channels = 3 if colour_type == 2 else 4
    colours = set()
    for line in rows(zlib.decompress(idat), width, height, channels):
        colours.update(bytes(line[i:i + 3]) for i in range(0, len(line), channels))
    print(width, height, len(colours))


main()
