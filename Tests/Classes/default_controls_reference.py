#!/usr/bin/env python3
"""Draws with PIL what the default-controls player test's script builds on an
overlay canvas cleared to grey 0.25, and compares it with a captured frame.

usage: default_controls_reference.py FRAME.png
Canvas units are pixels, origin at the screen's centre, y up. Without sprites
every image is a flat colour: the button and the dropdown are white 160 x 30
boxes, the scroll view a 200 x 200 box of white at alpha 0.392 whose vertical
bar (white, 20 wide) runs down its right edge; its horizontal bar is hidden
and the dropdown's list template is inactive, so grey shows below the dropdown.
The texts' rectangles are not compared pixel for pixel: each must hold ink of
the text grey 50/255. Pixels within 2 of an edge are not compared; the rest
must be within 2 levels. Prints "mismatched N of M" and exits 1 on a mismatch."""
import sys

import numpy as np
from PIL import Image, ImageDraw

GREY = 0.25 * 255
WHITE = 255.0
PANEL = 0.392 * WHITE + (1 - 0.392) * GREY
TEXT_GREY = 50

BUTTON = (-250, 600, 160, 30)      # centre x, centre y, width, height
DROPDOWN = (-250, 300, 160, 30)
SCROLL_VIEW = (200, 450, 200, 200)
BAR_WIDTH = 20
# Below the dropdown, where an active template would draw its list.
TEMPLATE = (-250, 300 - 15 - 2 - 75, 160, 150)


def box(rect, width, height):
    x, y, w, h = rect
    left = width / 2.0 + x - w / 2.0
    top = height / 2.0 - y - h / 2.0
    return (int(round(left)), int(round(top)), int(round(left + w)), int(round(top + h)))


def main(path):
    frame = np.asarray(Image.open(path).convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    expected = np.full((height, width), GREY)
    edges = Image.new('L', (width, height), 0)
    edge_pen = ImageDraw.Draw(edges)

    def fill(rect, value):
        x0, y0, x1, y1 = rect
        expected[y0:y1, x0:x1] = value
        edge_pen.rectangle([x0 - 2, y0 - 2, x1 + 1, y1 + 1], outline=255, width=5)

    button = box(BUTTON, width, height)
    dropdown = box(DROPDOWN, width, height)
    view = box(SCROLL_VIEW, width, height)
    fill(button, WHITE)
    fill(dropdown, WHITE)
    fill(view, PANEL)
    fill((view[2] - BAR_WIDTH, view[1], view[2], view[3]), WHITE)

    # The button's caption is centred; the dropdown's label fills the box less its offsets (10, 6) and (-25, -7).
    texts = [(button[0] + 20, button[1] + 5, button[2] - 20, button[3] - 5),
             (dropdown[0] + 10, dropdown[1] + 7, dropdown[2] - 25, dropdown[3] - 6)]
    compared = np.asarray(edges) == 0
    for x0, y0, x1, y1 in texts:
        compared[y0:y1, x0:x1] = False
    wrong = compared & np.any(np.abs(frame - expected[..., None]) > 2, axis=-1)
    print("mismatched %d of %d" % (int(wrong.sum()), int(compared.sum())))
    if wrong.any():
        ys, xs = np.nonzero(wrong)
        print("first at (%d, %d): frame %s expected %.1f" % (xs[0], ys[0], frame[ys[0], xs[0]], expected[ys[0], xs[0]]))
    ok = not wrong.any()
    for x0, y0, x1, y1 in texts:
        area = frame[y0:y1, x0:x1]
        ink = np.all(area < 128, axis=-1)
        darkest = int(area.min())
        grey = int(np.abs(area[..., 0] - area[..., 2]).max())
        print("text (%d, %d)-(%d, %d): %d ink pixels, darkest %d, channel spread %d" % (x0, y0, x1, y1, int(ink.sum()), darkest, grey))
        ok = ok and ink.sum() >= 15 and abs(darkest - TEXT_GREY) <= 8 and grey <= 2
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
