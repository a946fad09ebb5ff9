#!/usr/bin/env python3
"""Draws the sample site's two small pictures (site/custom/*.gif) from the pixel maps
below. Run from the repository root; the GIFs are committed, so this is only needed
when a picture changes."""
import struct

PALETTE = {'.': (255, 255, 255), '#': (64, 64, 64), 'o': (200, 160, 40), 'g': (30, 140, 60),
           'b': (120, 120, 120)}

PADLOCK = """
................
.....######.....
....#......#....
...#..####..#...
...#.#....#.#...
...#.#....#.#...
...#.#....#.#...
..############..
..#oooooooooo#..
..#oooo##oooo#..
..#ooo####ooo#..
..#oooo##oooo#..
..#oooo##oooo#..
..#oooooooooo#..
..############..
................
"""

TICKBOX = """
#############
#...........#
#..........g#
#.........gg#
#........gg.#
#.g.....gg..#
#.gg...gg...#
#..gg.gg....#
#...ggg.....#
#....g......#
#...........#
#...........#
#############
"""


def gif(rows, transparent=None):
    keys = list(PALETTE)
    w, h = len(rows[0]), len(rows)
    table = b''.join(bytes(PALETTE[k]) for k in keys) + b'\0\0\0' * (256 - len(keys))
    out = b'GIF89a' + struct.pack('<HHBBB', w, h, 0xF7, 0, 0) + table
    if transparent is not None:
        out += b'\x21\xf9\x04\x01\0\0' + bytes([keys.index(transparent)]) + b'\0'
    out += b',' + struct.pack('<HHHHB', 0, 0, w, h, 0)
    # LZW with 9-bit codes only: a clear code before the table could grow past 511.
    codes, pixels = [], [keys.index(c) for r in rows for c in r]
    for i, p in enumerate(pixels):
        if i % 100 == 0:
            codes.append(256)
        codes.append(p)
    codes.append(257)
    acc = nbits = 0
    data = bytearray()
    for c in codes:
        acc |= c << nbits
        nbits += 9
        while nbits >= 8:
            data.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    if nbits:
        data.append(acc)
    out += b'\x08'
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    return out + b'\0;'


for name, art, clear in (('padlock', PADLOCK, '.'), ('tickbox_on', TICKBOX, None)):
    rows = art.strip().split('\n')
    with open(f'site/custom/{name}.gif', 'wb') as f:
        f.write(gif(rows, clear))
