#!/usr/bin/env python3
"""Draws the quads the canvas script test gives the overlay renderers with
PIL and compares them with a captured frame.

usage: canvas_script_reference.py FRAME.png
Rectangles are in canvas units, origin at the screen's centre and y up, drawn
in the canvases' order (A, then C of the nested canvas, B, and D of the canvas
sorting after). C's vertex alpha is 128 (blended over A); B shows only inside
its clip rectangle. Pixels within 2 of an edge are not compared; the rest of
A's area must be within 2 levels. Prints "mismatched N of M" and exits 1 on a
mismatch."""
import sys

import numpy as np
from PIL import Image, ImageDraw

# (left, bottom, right, top), RGBA 0-255, in drawing order; B already clipped.
BACKDROP = (-500, -100, 500, 1000)
QUADS = [
    (BACKDROP, (128, 128, 128, 255)),
    ((-300, 100, 300, 500), (0, 0, 255, 128)),
    ((50, 0, 250, 250), (0, 255, 0, 255)),
    ((200, 200, 400, 700), (255, 255, 0, 255)),
]


def to_pixels(rect, width, height):
    left, bottom, right, top = rect
    cx, cy = width / 2.0, height / 2.0
    return (cx + left, cy - top, cx + right, cy - bottom)


def main(path):
    frame = np.asarray(Image.open(path).convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    drawing = Image.new('RGB', (width, height), (0, 0, 0))
    edges = Image.new('L', (width, height), 0)
    edge_pen = ImageDraw.Draw(edges)
    for rect, (r, g, b, a) in QUADS:
        x0, y0, x1, y1 = to_pixels(rect, width, height)
        layer = Image.new('RGB', (width, height), (r, g, b))
        mask = Image.new('L', (width, height), 0)
        ImageDraw.Draw(mask).rectangle([x0, y0, x1 - 1, y1 - 1], fill=a)
        drawing = Image.composite(layer, drawing, mask)
        edge_pen.rectangle([x0 - 2, y0 - 2, x1 + 1, y1 + 1], outline=255, width=5)
    compared = np.zeros((height, width), dtype=bool)
    bx0, by0, bx1, by1 = [int(round(v)) for v in to_pixels(BACKDROP, width, height)]
    compared[max(by0, 0):by1, max(bx0, 0):bx1] = True
    compared &= np.asarray(edges) == 0
    expected = np.asarray(drawing).astype(int)
    wrong = compared & np.any(np.abs(frame - expected) > 2, axis=-1)
    print("mismatched %d of %d" % (int(wrong.sum()), int(compared.sum())))
    if wrong.any():
        ys, xs = np.nonzero(wrong)
        print("first at (%d, %d): frame %s expected %s" % (xs[0], ys[0], frame[ys[0], xs[0]], expected[ys[0], xs[0]]))
    return 0 if compared.sum() > 0 and not wrong.any() else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
