#!/usr/bin/env python3
"""Draws the button of the whole-player animated button test with PIL and
compares it with a captured frame.

usage: animated_button_reference.py FRAME.png WIDTH
Canvas units are pixels from the screen's centre, y up. The button is a
yellow WIDTH by 300 rectangle at (0, -600) over the engine scene's camera
background (49, 77, 121). Only a window 700 by 500 about the button is
compared (the scene's quad lies elsewhere); pixels within 2 of the button's
edge are skipped, every other one must be within 8 levels of the drawing.
Prints the mismatch count and exits 1 on a mismatch."""
import sys

import numpy as np
from PIL import Image, ImageDraw

BACKGROUND = (49, 77, 121)
YELLOW = (255, 255, 0)
X, Y, HEIGHT = 0, -600, 300
WINDOW_W, WINDOW_H = 700, 500


def box(w, h, width, height):
    cx, cy = width / 2.0, height / 2.0
    return (cx + X - w / 2, cy - (Y + h / 2), cx + X + w / 2, cy - (Y - h / 2))


def main(path, button_width):
    frame = np.asarray(Image.open(path).convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    drawing = Image.new('RGB', (width, height), BACKGROUND)
    x0, y0, x1, y1 = box(button_width, HEIGHT, width, height)
    ImageDraw.Draw(drawing).rectangle([round(x0), round(y0), round(x1) - 1, round(y1) - 1], fill=YELLOW)
    skip = Image.new('L', (width, height), 0)
    ImageDraw.Draw(skip).rectangle([x0 - 2, y0 - 2, x1 + 2, y1 + 2], outline=255, width=5)
    wx0, wy0, wx1, wy1 = (int(round(v)) for v in box(WINDOW_W, WINDOW_H, width, height))
    expected = np.asarray(drawing).astype(int)[wy0:wy1, wx0:wx1]
    compared = (np.asarray(skip) == 0)[wy0:wy1, wx0:wx1]
    wrong = compared & np.any(np.abs(frame[wy0:wy1, wx0:wx1] - expected) > 8, axis=-1)
    yellow = int(np.all(np.abs(frame[wy0:wy1, wx0:wx1] - np.array(YELLOW)) <= 8, axis=-1).sum())
    print("%s: width %d mismatched %d of %d yellow %d" % (path, button_width, int(wrong.sum()), int(compared.sum()), yellow))
    return 1 if wrong.sum() else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], float(sys.argv[2])))
