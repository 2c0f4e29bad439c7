#!/usr/bin/env python3
"""Draws the input-field scene of the whole-player keyboard test with PIL and
compares it with a captured frame.

usage: input_field_reference.py FRAME.png [placeholder] [label] [marker]
Canvas units are pixels from the screen's centre, y up. The field is a white
600 by 240 box at (0, 300); its placeholder text (blue) sits in a 560 by 100
box 60 above the field's centre, its label text (black) in one 60 below. The
marker is a red 300 by 150 image at (0, -300), shown when "marker" is given.
The rest is the camera's grey. Outside the text boxes every pixel more than 2
from an edge must be within 8 levels of the drawing; inside each text box
there must be ink of its colour exactly when its name is given. Prints what
differs and exits 1 on a mismatch."""
import sys

import numpy as np
from PIL import Image, ImageDraw

GREY, WHITE, RED = (64, 64, 64), (255, 255, 255), (255, 0, 0)
INK_PIXELS = 150   # a line of 48-pixel text has thousands


def rect(x, y, w, h):
    return (x - w / 2, y - h / 2, x + w / 2, y + h / 2)


def to_pixels(r, width, height):
    left, bottom, right, top = r
    cx, cy = width / 2.0, height / 2.0
    return (cx + left, cy - top, cx + right, cy - bottom)


def box_slice(r, width, height, inset=0):
    x0, y0, x1, y1 = to_pixels(r, width, height)
    return slice(int(y0) + inset, int(y1) - inset), slice(int(x0) + inset, int(x1) - inset)


def main(path, shows):
    frame = np.asarray(Image.open(path).convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    field = rect(0, 300, 600, 240)
    placeholder = rect(0, 360, 560, 100)
    label = rect(0, 240, 560, 100)
    marker = rect(0, -300, 300, 150)
    drawing = Image.new('RGB', (width, height), GREY)
    draw = ImageDraw.Draw(drawing)
    draw.rectangle(to_pixels(field, width, height), fill=WHITE)
    if 'marker' in shows:
        draw.rectangle(to_pixels(marker, width, height), fill=RED)
    expected = np.asarray(drawing).astype(int)
    compared = np.ones((height, width), dtype=bool)
    for r in (field, marker):
        x0, y0, x1, y1 = to_pixels(r, width, height)
        compared[int(y0) - 2:int(y0) + 3, int(x0) - 2:int(x1) + 3] = False
        compared[int(y1) - 2:int(y1) + 3, int(x0) - 2:int(x1) + 3] = False
        compared[int(y0) - 2:int(y1) + 3, int(x0) - 2:int(x0) + 3] = False
        compared[int(y0) - 2:int(y1) + 3, int(x1) - 2:int(x1) + 3] = False
    for r in (placeholder, label):
        compared[box_slice(r, width, height)] = False
    bad = (np.abs(frame - expected).max(axis=2) > 8) & compared
    failed = False
    if bad.sum() > 0:
        ys, xs = np.nonzero(bad)
        print('%d pixels differ outside the texts, first at (%d, %d): %s expected %s' %
              (bad.sum(), xs[0], ys[0], frame[ys[0], xs[0]].tolist(), expected[ys[0], xs[0]].tolist()))
        failed = True
    area = frame[box_slice(placeholder, width, height)]
    blue = ((area[:, :, 2] > 128) & (area[:, :, 0] < 128) & (area[:, :, 1] < 128)).sum()
    area = frame[box_slice(label, width, height)]
    black = (area.max(axis=2) < 128).sum()
    for name, count in (('placeholder', blue), ('label', black)):
        if (count >= INK_PIXELS) != (name in shows):
            print('%s ink: %d pixels, %s' % (name, count, 'expected' if name in shows else 'expected none'))
            failed = True
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2:]))
