#!/usr/bin/env python3
"""Draws the widget tap scene of the whole-player tap test with PIL and
compares it with a captured frame.

usage: ui_tap_reference.py FRAME.png [check] [target]
Canvas units are pixels from the screen's centre, y up. The toggle is a blue
300 square at (-250, -600); its check mark, a green 200 square at its centre,
shows when "check" is given. The button is a yellow 300 square at
(250, -600). The target is a red 600 by 300 image at (0, 400), shown when
"target" is given. The rest is the camera's grey. Pixels within 2 of a
rectangle's edge are not compared; every other pixel must be within 8
levels of the drawing. Prints the mismatch count and exits 1 on a mismatch."""
import sys

import numpy as np
from PIL import Image, ImageDraw

GREY = (64, 64, 64)
BLUE, GREEN, YELLOW, RED = (0, 0, 255), (0, 255, 0), (255, 255, 0), (255, 0, 0)


def rect(x, y, w, h):
    return (x - w / 2, y - h / 2, x + w / 2, y + h / 2)


def to_pixels(r, width, height):
    left, bottom, right, top = r
    cx, cy = width / 2.0, height / 2.0
    return (cx + left, cy - top, cx + right, cy - bottom)


def main(path, shows):
    frame = np.asarray(Image.open(path).convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    parts = [(rect(-250, -600, 300, 300), BLUE), (rect(250, -600, 300, 300), YELLOW)]
    if 'check' in shows:
        parts.append((rect(-250, -600, 200, 200), GREEN))
    if 'target' in shows:
        parts.append((rect(0, 400, 600, 300), RED))
    # Every rectangle's edges stay out of the comparison, shown or not.
    edges = [rect(-250, -600, 200, 200), rect(0, 400, 600, 300)]
    drawing = Image.new('RGB', (width, height), GREY)
    draw = ImageDraw.Draw(drawing)
    skip = Image.new('L', (width, height), 0)
    skip_draw = ImageDraw.Draw(skip)
    for r, colour in parts:
        x0, y0, x1, y1 = to_pixels(r, width, height)
        draw.rectangle([round(x0), round(y0), round(x1) - 1, round(y1) - 1], fill=colour)
    for r in [p[0] for p in parts] + edges:
        x0, y0, x1, y1 = to_pixels(r, width, height)
        skip_draw.rectangle([x0 - 2, y0 - 2, x1 + 2, y1 + 2], outline=255, width=5)
    expected = np.asarray(drawing).astype(int)
    compared = np.asarray(skip) == 0
    wrong = compared & np.any(np.abs(frame - expected) > 8, axis=-1)
    print("%s: %s mismatched %d of %d" % (path, ' '.join(shows) or 'nothing', int(wrong.sum()), int(compared.sum())))
    return 1 if wrong.sum() else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2:]))
