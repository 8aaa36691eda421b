"""Plain pictures for the demo store, drawn with the standard library: a plate of the product's
colour on a light table for every product and category, the shop's logo and its splash."""

import math
import struct
import zlib


def _hex(colour):
    colour = colour.lstrip("#")
    return tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))


def _mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def _png(width, height, rows, alpha=False):
    """PNG bytes of 8-bit rows, RGB or RGBA (each row a bytes object of width * 3 or * 4)."""
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def _discs(width, height, background, discs):
    """Rows of a picture: discs (centre x, centre y, radius, colour) over a background, each drawn
    over the ones before; colours are RGB or RGBA, like the background."""
    channels = len(background)
    rows = []
    for y in range(height):
        row = bytearray(bytes(background) * width)
        for cx, cy, radius, colour in discs:
            dy = y + 0.5 - cy
            if abs(dy) >= radius:
                continue
            half = math.sqrt(radius * radius - dy * dy)
            x0, x1 = max(0, round(cx - half)), min(width, round(cx + half))
            row[x0 * channels:x1 * channels] = bytes(colour) * (x1 - x0)
        rows.append(bytes(row))
    return rows


def plate(colour, width=480, height=360):
    """A dish seen from above: a white plate with the food's colour on it."""
    food = _hex(colour)
    table = _mix(food, (255, 255, 255), 0.82)
    cx, cy, r = width / 2, height / 2, min(width, height) * 0.42
    return _png(width, height, _discs(width, height, table, [
        (cx + 6, cy + 8, r, _mix(table, (0, 0, 0), 0.12)),   # shadow
        (cx, cy, r, (250, 250, 248)),                          # plate
        (cx, cy, r * 0.78, _mix(food, (255, 255, 255), 0.25)),
        (cx, cy, r * 0.62, food),
    ]))


def logo(primary, secondary, size=512):
    """A round badge in the shop's colours, on a transparent ground."""
    p, s = _hex(primary) + (255,), _hex(secondary) + (255,)
    c = size / 2
    return _png(size, size, _discs(size, size, (255, 255, 255, 0), [
        (c, c, size * 0.48, s),
        (c, c, size * 0.40, p),
        (c, c, size * 0.22, (255, 255, 255, 255)),
        (c, c, size * 0.14, s),
    ]), alpha=True)


def splash(primary, secondary, width=540, height=960):
    """A vertical blend from the primary to the secondary colour."""
    p, s = _hex(primary), _hex(secondary)
    return _png(width, height, [bytes(_mix(p, s, y / (height - 1))) * width for y in range(height)])
