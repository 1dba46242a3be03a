#!/usr/bin/env python3
"""Draws the wait window's two pictures as PNG files: its 400 x 100 background
(a money-green panel, lighter at the top, with a raised frame) and the 76 x 77
picture at its left (an hourglass of wood and glass with the sand running, on
a transparent background, smoothed by drawing each pixel from 4 x 4 samples).
Run once; the PNG files are kept in the repository."""
import math
import os
import sys

sys.dont_write_bytecode = True  # no cache folder beside the shared writer
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../scripts"))
from pngglyph import png  # noqa: E402


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def background():
    w, h = 400, 100
    top, bottom = (216, 236, 216), (170, 206, 170)
    frame, light, shade = (72, 116, 72), (240, 248, 240), (138, 178, 138)
    px = []
    for y in range(h):
        row = []
        for x in range(w):
            if x == 0 or y == 0 or x == w - 1 or y == h - 1:
                c = frame
            elif x == 1 or y == 1:
                c = light
            elif x == w - 2 or y == h - 2:
                c = shade
            else:
                c = mix(top, bottom, y / (h - 1))
                if (x + y) % 8 == 0:  # faint diagonal lines
                    c = mix(c, (255, 255, 255), 0.12)
            row.append(c + (255,))
        px.append(row)
    return px


# The hourglass, in picture coordinates (x to the right, y down).
HW, HH = 76, 77
CX = 38.0
NECK_Y, HALF = 38.5, 27.5  # the glass runs from y 11 to 66
WOOD_LIGHT, WOOD_DARK, WOOD_EDGE = (204, 148, 86), (112, 68, 30), (78, 44, 16)
GLASS = (226, 240, 252, 110)
GLASS_EDGE = (58, 88, 128, 255)
GLINT = (255, 255, 255, 170)
SAND, SAND_DARK = (230, 182, 70), (190, 140, 38)


def glass_half_width(y):
    t = min(abs(y - NECK_Y) / HALF, 1.0)
    w = 2.5 + 19.5 * math.sin(t * math.pi / 2)
    shoulder = max(0.0, (t - 0.86) / 0.14)
    return w * (1 - 0.25 * shoulder * shoulder)


def in_rounded(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    dx = max(x0 + r - x, 0, x - (x1 - r))
    dy = max(y0 + r - y, 0, y - (y1 - r))
    return dx * dx + dy * dy <= r * r


def wood(x, y, x0, y0, x1, y1, along_x):
    """Wood shaded across its width, with a dark edge."""
    if min(x - x0, x1 - x, y - y0, y1 - y) < 1.0:
        return WOOD_EDGE + (255,)
    t = (x - x0) / (x1 - x0) if along_x else (y - y0) / (y1 - y0)
    return mix(WOOD_LIGHT, WOOD_DARK, t) + (255,)


def layers(x, y):
    """The colours that cover the point, bottom first."""
    out = []
    for x0 in (12.0, 60.0):  # the posts
        if x0 <= x <= x0 + 4 and 10 <= y <= 67:
            out.append(wood(x, y, x0, 10, x0 + 4, 67, True))
    if 11 <= y <= 66:
        w = glass_half_width(y)
        d = x - CX
        if abs(d) <= w:
            out.append(GLASS)
            sand = False
            if y < NECK_Y:  # the top bulb, emptying: a hollow surface over the neck
                surface = 25 + 3 * (1 - (d / w) ** 2)
                sand = y >= surface
            else:
                pile = 56 + 8 * min(abs(d) / 18, 1.0)  # the heap in the bottom bulb
                sand = y >= pile or (abs(d) <= 0.8 and y < pile)  # and the stream
            if sand:
                out.append(mix(SAND, SAND_DARK, min(abs(d) / max(w, 1), 1.0)) + (255,))
            if -w + 3 <= d <= -w + 5 and abs(y - NECK_Y) > 6:
                out.append(GLINT)
            if abs(d) >= w - 1.2:
                out.append(GLASS_EDGE)
    for y0 in (3.0, 66.0):  # the caps
        if in_rounded(x, y, 8, y0, 68, y0 + 8, 3):
            out.append(wood(x, y, 8, y0, 68, y0 + 8, False))
    return out


def over(dst, src):
    """Source over destination, both premultiplied (r, g, b, a) in 0..1."""
    a = src[3]
    return tuple(s + d * (1 - a) for s, d in zip(src, dst))


def hourglass():
    n = 4
    px = []
    for py in range(HH):
        row = []
        for pxl in range(HW):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    c = (0.0, 0.0, 0.0, 0.0)
                    for r, g, b, a in layers(pxl + (sx + 0.5) / n, py + (sy + 0.5) / n):
                        al = a / 255
                        c = over(c, (r / 255 * al, g / 255 * al, b / 255 * al, al))
                    acc = [p + q for p, q in zip(acc, c)]
            a = acc[3] / (n * n)
            if a <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(v / (n * n) / a * 255) for v in acc[:3]) + (round(a * 255),))
        px.append(row)
    return px


png("wait_background.png", background())
png("hourglass.png", hourglass())
