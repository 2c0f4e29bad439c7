#!/usr/bin/env python3
"""Draws what the UI masking test expects with PIL and compares it with a
captured frame.

usage: ui_masking_frame_reference.py FRAME.png
Canvas units are pixels, origin at the screen's centre, y up. A blue
(0, 0, 255) child of 200 by 200 at (-150, 100) shows only inside its mask's
100 by 50 rectangle there; a green (0, 255, 0) child of 200 by 100 at
(150, -100) only inside its rect mask's 80 by 80 rectangle. For each, the
visible rectangle (2 pixels in from its edges) must be within 2 levels of the
colour, and the rest of the child's rectangle (from 3 pixels outside the
visible one) must keep none of it. Prints one "NAME: inside mismatched N of M
outside coloured K of L" line per child and exits 1 on a mismatch."""
import sys

import numpy as np
from PIL import Image, ImageDraw

# name, visible rectangle, child rectangle (left, bottom, right, top), colour
CASES = [
    ("mask", (-200, 75, -100, 125), (-250, 0, -50, 200), (0, 0, 255)),
    ("rect mask", (110, -140, 190, -60), (50, -150, 250, -50), (0, 255, 0)),
]


def area(rect, width, height, grow):
    left, bottom, right, top = rect
    cx, cy = width / 2.0, height / 2.0
    x0, y0, x1, y1 = cx + left, cy - top, cx + right, cy - bottom
    image = Image.new('L', (width, height), 0)
    ImageDraw.Draw(image).rectangle([x0 - grow, y0 - grow, x1 - 1 + grow, y1 - 1 + grow], fill=255)
    return np.asarray(image) > 0


def main(path):
    frame = np.asarray(Image.open(path).convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    ok = True
    for name, visible, child, colour in CASES:
        near = np.all(np.abs(frame - np.array(colour)) <= 2, axis=-1)
        inside = area(visible, width, height, -2)
        outside = area(child, width, height, 0) & ~area(visible, width, height, 3)
        wrong = int((inside & ~near).sum())
        coloured = int((outside & near).sum())
        print("%s: inside mismatched %d of %d outside coloured %d of %d" %
              (name, wrong, int(inside.sum()), coloured, int(outside.sum())))
        ok = ok and inside.sum() > 0 and wrong == 0 and coloured == 0
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
