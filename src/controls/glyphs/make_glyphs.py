#!/usr/bin/env python3
"""Draws the three 23 x 19 state pictures of the main window's options
(checked: a green tick in a box; unchecked: the empty box; translate: the box
pressed in) as PNG files with a transparent background. Run once; the PNG files
are kept in the repository."""
import os
import sys

sys.dont_write_bytecode = True  # no cache folder beside the shared writer
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
from pngglyph import png  # noqa: E402

W, H = 23, 19
CLEAR = (0, 0, 0, 0)


def box(face, top_left, bottom_right):
    """A 17 x 17 box centred in the picture with a two-tone 3-D frame."""
    px = [[CLEAR] * W for _ in range(H)]
    x0, y0, size = 3, 1, 17
    for y in range(y0, y0 + size):
        for x in range(x0, x0 + size):
            edge_tl = x == x0 or y == y0
            edge_br = x == x0 + size - 1 or y == y0 + size - 1
            if edge_br:
                px[y][x] = bottom_right
            elif edge_tl:
                px[y][x] = top_left
            else:
                px[y][x] = face
    return px


def tick(px, colour, dx=0, dy=0):
    """A thick tick: down-right stroke then a longer up-right stroke."""
    points = [(6, 9), (7, 10), (8, 11), (9, 12), (10, 11), (11, 10), (12, 9), (13, 8),
              (14, 7), (15, 6), (16, 5)]
    for x, y in points:
        for t in range(3):
            px[y + t + dy][x + dx] = colour


GREY_DARK = (128, 128, 128, 255)
GREY_LIGHT = (255, 255, 255, 255)
GREEN = (0, 150, 0, 255)
WHITE = (255, 255, 255, 255)
PRESSED = (212, 208, 200, 255)

checked = box(WHITE, GREY_DARK, GREY_LIGHT)
tick(checked, GREEN)
png("checked.png", checked)
png("unchecked.png", box(WHITE, GREY_DARK, GREY_LIGHT))
# Pressed: the frame's tones swap and the face darkens.
png("translate.png", box(PRESSED, (64, 64, 64, 255), GREY_DARK))
