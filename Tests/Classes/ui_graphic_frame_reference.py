#!/usr/bin/env python3
"""Draws the graphic of the UI graphic drawing test with PIL and compares it
with a captured frame.

usage: ui_graphic_frame_reference.py FRAME.png
The graphic is a 100 by 50 rectangle centred at (100, 200) in canvas units,
origin at the screen's centre and y up, one canvas unit a pixel, in RGB
(255, 128, 0). Pixels within 2 of its edge are not compared; its inside must
be within 2 levels of the colour and a band 3 to 12 pixels outside it must
keep none of it. Prints "inside mismatched N of M outside coloured K of L"
and exits 1 on a mismatch."""
import sys

import numpy as np
from PIL import Image, ImageDraw

RECT = (50, 175, 150, 225)   # left, bottom, right, top
COLOUR = (255, 128, 0)


def to_pixels(rect, width, height):
    left, bottom, right, top = rect
    cx, cy = width / 2.0, height / 2.0
    return (cx + left, cy - top, cx + right, cy - bottom)


def mask(box, width, height, grow):
    image = Image.new('L', (width, height), 0)
    x0, y0, x1, y1 = box
    ImageDraw.Draw(image).rectangle([x0 - grow, y0 - grow, x1 - 1 + grow, y1 - 1 + grow], fill=255)
    return np.asarray(image) > 0


def main(path):
    frame = np.asarray(Image.open(path).convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    box = to_pixels(RECT, width, height)
    inside = mask(box, width, height, -2)
    band = mask(box, width, height, 12) & ~mask(box, width, height, 3)
    near = np.all(np.abs(frame - np.array(COLOUR)) <= 2, axis=-1)
    inside_wrong = inside & ~near
    outside_coloured = band & near
    print("inside mismatched %d of %d outside coloured %d of %d" %
          (int(inside_wrong.sum()), int(inside.sum()), int(outside_coloured.sum()), int(band.sum())))
    return 0 if inside.sum() > 0 and inside_wrong.sum() == 0 and outside_coloured.sum() == 0 else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
