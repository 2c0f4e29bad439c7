#!/usr/bin/env python3
"""Draws the canvas elements of the drawing test with PIL and numpy and
compares them with a captured frame.

usage: canvas_frame_reference.py FRAME.png
Overlay elements are given in canvas units with the origin at the screen's
centre and y up, drawn opaque in the canvases' order (A, then C of the nested
canvas, B, and D of the canvas sorting after); pixels within 2 of an element's edge are not compared, the rest
of the overlay must be within 2 levels. The world-space quad is projected
with numpy through the first scene's camera (at the origin looking down +z,
field of view 60, near 0.3, far 1000) and must cover its inside. Prints
"overlay mismatched N of M world mismatched K of L" and exits 1 on a
mismatch."""
import sys

import numpy as np
from PIL import Image, ImageDraw

# (left, bottom, right, top) in canvas units and RGB 0-255, in drawing order.
BACKDROP = ((-500, -100, 500, 1000), (128, 128, 128))
OVERLAY = [
    BACKDROP,
    ((-300, 100, 300, 500), (0, 0, 255)),
    ((0, -100, 300, 300), (0, 255, 0)),
    ((200, 200, 400, 700), (255, 255, 0)),
]
# Corners of the world-space quad (canvas at z 3, identity rotation and scale).
WORLD = [(-0.5, -1.0, 3.0), (0.5, -1.0, 3.0), (0.5, -0.2, 3.0), (-0.5, -0.2, 3.0)]
WORLD_COLOUR = (255, 0, 255)


def to_pixels(rect, width, height):
    left, bottom, right, top = rect
    cx, cy = width / 2.0, height / 2.0
    return (cx + left, cy - top, cx + right, cy - bottom)


def perspective(fov, aspect, near, far):
    f = 1.0 / np.tan(np.radians(fov) / 2.0)
    return np.array([[f / aspect, 0, 0, 0], [0, f, 0, 0],
                     [0, 0, (far + near) / (near - far), 2 * far * near / (near - far)], [0, 0, -1, 0]])


def main(path):
    frame = np.asarray(Image.open(path).convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    drawing = Image.new('RGB', (width, height), (0, 0, 0))
    compared = np.zeros((height, width), dtype=bool)
    edges = Image.new('L', (width, height), 0)
    edge_pen = ImageDraw.Draw(edges)
    pen = ImageDraw.Draw(drawing)
    for rect, colour in OVERLAY:
        x0, y0, x1, y1 = to_pixels(rect, width, height)
        pen.rectangle([x0, y0, x1 - 1, y1 - 1], fill=colour)
        edge_pen.rectangle([x0 - 2, y0 - 2, x1 + 1, y1 + 1], outline=255, width=5)
    bx0, by0, bx1, by1 = [int(round(v)) for v in to_pixels(BACKDROP[0], width, height)]
    compared[by0:by1, bx0:bx1] = True
    compared &= np.asarray(edges) == 0
    expected = np.asarray(drawing).astype(int)
    overlay_wrong = compared & np.any(np.abs(frame - expected) > 2, axis=-1)

    # The world quad through the camera; its inside away from the edges.
    projection = perspective(60.0, width / height, 0.3, 1000.0)
    view = np.diag([1.0, 1.0, -1.0, 1.0])
    corners = np.array([list(c) + [1.0] for c in WORLD]).T
    clip = projection @ view @ corners
    ndc = clip[:2] / clip[3]
    screen = np.stack([(ndc[0] + 1) * 0.5 * width, (1 - ndc[1]) * 0.5 * height], axis=-1)
    ys, xs = np.mgrid[0:height, 0:width]
    x_min, x_max = screen[:, 0].min() + 2, screen[:, 0].max() - 2
    y_min, y_max = screen[:, 1].min() + 2, screen[:, 1].max() - 2
    inside = (xs + 0.5 > x_min) & (xs + 0.5 < x_max) & (ys + 0.5 > y_min) & (ys + 0.5 < y_max)
    world_wrong = inside & np.any(np.abs(frame - np.array(WORLD_COLOUR)) > 2, axis=-1)
    print("overlay mismatched %d of %d world mismatched %d of %d" %
          (int(overlay_wrong.sum()), int(compared.sum()), int(world_wrong.sum()), int(inside.sum())))
    return 0 if overlay_wrong.sum() == 0 and inside.sum() > 0 and world_wrong.sum() == 0 else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
