#!/usr/bin/env python3
"""Draws the scroll view of the whole-player scroll test with PIL and compares
it with a captured frame.

usage: ui_scroll_reference.py FRAME.png SHIFT
The canvas is 375 x 812 units at 3 pixels a unit. The content is a column of
20 rows, 301 units wide and 40 high, alternately red and blue from the top,
centred on the screen, its top edge 400 units above the centre; SHIFT moves
it up by that many units. The rest is the camera's grey. Pixels within 2 of
a row's edge are not compared; every other pixel must be within 8 levels of
the drawing. Prints the mismatch count and exits 1 on a mismatch."""
import sys

import numpy as np
from PIL import Image, ImageDraw

GREY = (64, 64, 64)
RED, BLUE = (255, 0, 0), (0, 0, 255)
SCALE, ROWS, ROW_W, ROW_H, TOP = 3, 20, 301, 40, 400


def main(path, shift):
    frame = np.asarray(Image.open(path).convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    cx, cy = width / 2.0, height / 2.0
    drawing = Image.new('RGB', (width, height), GREY)
    draw = ImageDraw.Draw(drawing)
    skip = Image.new('L', (width, height), 0)
    skip_draw = ImageDraw.Draw(skip)
    for i in range(ROWS):
        top = TOP + shift - i * ROW_H
        x0, x1 = cx - ROW_W * SCALE / 2.0, cx + ROW_W * SCALE / 2.0
        y0, y1 = cy - top * SCALE, cy - (top - ROW_H) * SCALE
        draw.rectangle([round(x0), round(y0), round(x1) - 1, round(y1) - 1], fill=RED if i % 2 == 0 else BLUE)
        skip_draw.rectangle([x0 - 2, y0 - 2, x1 + 2, y1 + 2], outline=255, width=5)
    expected = np.asarray(drawing).astype(int)
    compared = np.asarray(skip) == 0
    wrong = compared & np.any(np.abs(frame - expected) > 8, axis=-1)
    print("%s: shift %g mismatched %d of %d" % (path, shift, int(wrong.sum()), int(compared.sum())))
    return 1 if wrong.sum() else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], float(sys.argv[2])))
