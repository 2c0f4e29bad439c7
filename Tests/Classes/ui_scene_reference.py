#!/usr/bin/env python3
"""Draws the UI scene of the whole-player scene test with PIL and compares it
with a captured frame.

usage: ui_scene_reference.py FRAME.png
Canvas units are pixels from the screen's centre, y up. The nine-sliced image
is 200 by 100 at (-250, 600) with 16-pixel corners: red corners, green edges,
a blue centre. The raw image is 120 by 60 at (250, 600) in magenta. The text
is yellow inside its 400 by 80 box at (0, 300), with a black outline of
copies 3 pixels away on the diagonals. An orange image of 200 by
200 under a 100 by 100 stencil mask at (-250, 0) shows only inside the mask,
and a cyan one of 160 by 120 under a 100 by 60 rect mask at (250, 0) only
inside that. The rest is the camera's grey.
Pixels within 2 of an edge are not compared; other pixels of a drawn part
must be within 8 levels of its colour. Every yellow pixel must lie inside
the text's box (1 pixel of slack) and there must be some; so must black
ones, within the outline's distance more. Prints one line
per part and exits 1 on a mismatch."""
import sys

import numpy as np
from PIL import Image, ImageDraw

GREY = (64, 64, 64)
RED, GREEN, BLUE, MAGENTA = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 0, 255)
ORANGE, CYAN = (255, 128, 0), (0, 255, 255)
CORNER = 16
OUTLINE = 3


def slices(x, y, w, h):
    left, right, bottom, top = x - w / 2, x + w / 2, y - h / 2, y + h / 2
    xs = [left, left + CORNER, right - CORNER, right]
    ys = [bottom, bottom + CORNER, top - CORNER, top]
    parts = []
    for i in range(3):
        for j in range(3):
            edges = (i != 1) + (j != 1)
            colour = RED if edges == 2 else GREEN if edges == 1 else BLUE
            parts.append(("slice %d%d" % (i, j), (xs[i], ys[j], xs[i + 1], ys[j + 1]), colour))
    return parts


PARTS = slices(-250, 600, 200, 100) + [
    ("raw image", (190, 570, 310, 630), MAGENTA),
    ("stencil-masked image", (-300, -50, -200, 50), ORANGE),
    ("rect-masked image", (200, -30, 300, 30), CYAN),
]
TEXT_BOX = (-200, 260, 200, 340)


def to_pixels(rect, width, height):
    left, bottom, right, top = rect
    cx, cy = width / 2.0, height / 2.0
    return (cx + left, cy - top, cx + right, cy - bottom)


def mask(box, width, height, grow):
    image = Image.new('L', (width, height), 0)
    x0, y0, x1, y1 = box
    if x1 - 1 + grow >= x0 - grow and y1 - 1 + grow >= y0 - grow:
        ImageDraw.Draw(image).rectangle([x0 - grow, y0 - grow, x1 - 1 + grow, y1 - 1 + grow], fill=255)
    return np.asarray(image) > 0


def near(frame, colour, tolerance=8):
    return np.all(np.abs(frame - np.array(colour)) <= tolerance, axis=-1)


def main(path):
    frame = np.asarray(Image.open(path).convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    ok = True
    drawn = np.zeros((height, width), bool)
    for name, rect, colour in PARTS:
        box = to_pixels(rect, width, height)
        inside = mask(box, width, height, -2)
        drawn |= mask(box, width, height, 2)
        wrong = int((inside & ~near(frame, colour)).sum())
        print("%s mismatched %d of %d" % (name, wrong, int(inside.sum())))
        ok = ok and inside.sum() > 0 and wrong == 0
    text_box = to_pixels(TEXT_BOX, width, height)
    yellow = (frame[..., 0] > 128) & (frame[..., 1] > 128) & (frame[..., 2] < 100)
    outside = yellow & ~mask(text_box, width, height, 1)
    print("text pixels %d outside its box %d" % (int(yellow.sum()), int(outside.sum())))
    ok = ok and yellow.sum() > 50 and outside.sum() == 0
    black = np.all(frame < 24, axis=-1)
    outside = black & ~mask(text_box, width, height, OUTLINE + 1)
    print("outline pixels %d outside its reach %d" % (int(black.sum()), int(outside.sum())))
    ok = ok and black.sum() > 50 and outside.sum() == 0
    drawn |= mask(text_box, width, height, OUTLINE + 2)
    background = ~drawn
    wrong = int((background & ~near(frame, GREY)).sum())
    print("background mismatched %d of %d" % (wrong, int(background.sum())))
    return 0 if ok and wrong == 0 else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
