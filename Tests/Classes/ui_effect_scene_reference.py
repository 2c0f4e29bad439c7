#!/usr/bin/env python3
"""Draws what the UI effect scene test expects with PIL and compares it with a
captured frame.

usage: ui_effect_scene_reference.py FRAME.png
Canvas units are pixels, origin at the screen's centre, y up, over a grey
(64, 64, 64) background. A white 120 by 60 image at (-200, 400) has an outline
of four black copies offset by (+-10, +-10), which frame it 10 pixels wide on
every side; an orange image of the same size at (200, 400) is a mask whose
graphic is hidden, so the background shows there. Pixels within 2 of an edge
are not compared; every other pixel of the drawing must be within 2 levels.
Prints "mismatched N of M" and exits 1 on a mismatch."""
import sys

import numpy as np
from PIL import Image, ImageDraw

GREY = (64, 64, 64)
W, H, FRAME = 120, 60, 10
OUTLINED = (-200, 400)
MASKED = (200, 400)


def box(centre, width, height, screen, grow=0):
    cx, cy = screen[0] / 2.0 + centre[0], screen[1] / 2.0 - centre[1]
    return [cx - width / 2.0 - grow, cy - height / 2.0 - grow, cx + width / 2.0 - 1 + grow, cy + height / 2.0 - 1 + grow]


def main(path):
    frame = np.asarray(Image.open(path).convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    screen = (width, height)
    drawing = Image.new('RGB', screen, GREY)
    draw = ImageDraw.Draw(drawing)
    draw.rectangle(box(OUTLINED, W, H, screen, FRAME), fill=(0, 0, 0))
    draw.rectangle(box(OUTLINED, W, H, screen), fill=(255, 255, 255))
    # The compared area: around both images, leaving out 2 pixels on each
    # side of the image's edge and of the frame's outer edge.
    def area(centre, grow_out, grow_in=None):
        image = Image.new('L', screen, 0)
        ImageDraw.Draw(image).rectangle(box(centre, W, H, screen, grow_out), fill=255)
        if grow_in is not None:
            ImageDraw.Draw(image).rectangle(box(centre, W, H, screen, grow_in), fill=0)
        return np.asarray(image) > 0

    compared = (area(OUTLINED, FRAME + 20) | area(MASKED, FRAME + 20)) & ~area(OUTLINED, FRAME + 2, FRAME - 2) & ~area(OUTLINED, 2, -2)
    expected = np.asarray(drawing).astype(int)
    wrong = compared & np.any(np.abs(frame - expected) > 2, axis=-1)
    print("mismatched %d of %d" % (int(wrong.sum()), int(compared.sum())))
    return 0 if compared.sum() > 0 and wrong.sum() == 0 else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
