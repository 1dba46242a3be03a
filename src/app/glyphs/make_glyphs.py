#!/usr/bin/env python3
"""Draws the 16 x 16 glyphs of the main window's buttons as PNG files with a
transparent background, in the manner of classic toolbar glyphs: a database
(Testar Conexão), a computer (Ping), a network socket (TelNet) and a green
tick (OK). Run once; the PNG files are kept in the repository."""
import os
import sys

sys.dont_write_bytecode = True  # no cache folder beside the shared writer
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
from pngglyph import png  # noqa: E402

W = H = 16
CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)
GREY = (128, 128, 128, 255)
SILVER = (192, 192, 192, 255)
WHITE = (255, 255, 255, 255)
NAVY = (0, 0, 128, 255)
BLUE = (0, 0, 255, 255)
TEAL = (0, 128, 128, 255)
GREEN = (0, 128, 0, 255)
LIME = (0, 192, 0, 255)
OLIVE = (128, 128, 0, 255)
YELLOW = (255, 255, 0, 255)


def blank():
    return [[CLEAR] * W for _ in range(H)]


def rect(px, x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            px[y][x] = colour


def frame(px, x0, y0, x1, y1, colour):
    for x in range(x0, x1 + 1):
        px[y0][x] = px[y1][x] = colour
    for y in range(y0, y1 + 1):
        px[y][x0] = px[y][x1] = colour


def database():
    """A cylinder: three stacked discs, olive rims on a yellow body."""
    px = blank()
    rect(px, 3, 2, 12, 13, YELLOW)
    for y in (2, 6, 10, 13):
        for x in range(4, 12):
            px[y][x] = OLIVE
    for y in range(3, 13):
        px[y][2] = px[y][13] = OLIVE
    for x in (3, 12):
        px[2][x] = px[13][x] = OLIVE
    for y in (4, 8, 12):
        px[y][10] = WHITE
    return px


def computer():
    """A monitor with a teal screen on a small stand."""
    px = blank()
    rect(px, 1, 1, 14, 10, SILVER)
    frame(px, 1, 1, 14, 10, BLACK)
    rect(px, 3, 3, 12, 8, TEAL)
    px[3][3] = px[3][4] = px[4][3] = WHITE
    rect(px, 6, 11, 9, 12, GREY)
    rect(px, 3, 13, 12, 14, SILVER)
    frame(px, 3, 13, 12, 14, BLACK)
    return px


def socket():
    """A network socket: a navy plug face with its contacts, and a cable."""
    px = blank()
    rect(px, 2, 2, 13, 11, SILVER)
    frame(px, 2, 2, 13, 11, NAVY)
    rect(px, 5, 5, 10, 9, BLACK)
    rect(px, 7, 9, 8, 10, BLACK)
    for x in range(5, 11):
        px[5][x] = YELLOW if x % 2 else BLACK
    rect(px, 7, 12, 8, 15, BLUE)
    return px


def tick():
    """The OK glyph: a thick green tick."""
    px = blank()
    points = [(2, 8), (3, 9), (4, 10), (5, 11), (6, 10), (7, 9), (8, 8), (9, 7), (10, 6),
              (11, 5), (12, 4), (13, 3)]
    for x, y in points:
        for t in range(3):
            px[y + t - 1][x] = LIME if t == 0 else GREEN
    return px


png("database.png", database())
png("computer.png", computer())
png("socket.png", socket())
png("ok.png", tick())
