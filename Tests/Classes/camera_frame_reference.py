#!/usr/bin/env python3
"""Draws what the first scene's camera sees with numpy, from the camera's
own matrices, and compares it with a captured frame.

usage: camera_frame_reference.py FRAME.png [--canvas]
The camera sits at the origin looking down +z (field of view 60, near 0.3,
far 1000, aspect of the frame); the quad in front spans x -0.5..0.5,
y 0..1 at z 5, the one behind the same at z -5. The frame must show the
background (49, 77, 121) and the front quad in (255, 128, 64), each within
a tolerance of 2 per channel, with at most a thin edge of other pixels.
With --canvas the frame must also show two rectangles at z 2 below the
front quad, x -0.5..-0.3 in (0, 255, 0) and x 0.3..0.5 in (255, 0, 255),
both y -0.8..-0.3, each covering pixels.
Prints "mismatched N of M quad Q" (and " left L right R") and exits 1 when
the frame differs."""
import sys

import numpy as np
from PIL import Image

BACKGROUND = np.array([49, 77, 121])
QUAD = np.array([255, 128, 64])
RECTANGLES = [(-0.5, -0.3, np.array([0, 255, 0])), (0.3, 0.5, np.array([255, 0, 255]))]


def perspective(fov, aspect, near, far):
    f = 1.0 / np.tan(np.radians(fov) / 2.0)
    return np.array([[f / aspect, 0, 0, 0],
                     [0, f, 0, 0],
                     [0, 0, (far + near) / (near - far), 2 * far * near / (near - far)],
                     [0, 0, -1, 0]])


def main(path, canvas):
    frame = np.asarray(Image.open(path).convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    projection = perspective(60.0, width / height, 0.3, 1000.0)
    # World to camera: the camera looks down +z, the view space down -z.
    view = np.diag([1.0, 1.0, -1.0, 1.0])
    expected = np.empty_like(frame)
    expected[:, :] = BACKGROUND
    ys, xs = np.mgrid[0:height, 0:width]
    centres = np.stack([xs + 0.5, height - (ys + 0.5)], axis=-1)  # pixel centres, y up

    def cover(corners):
        clip = projection @ view @ np.array(corners, dtype=float).T
        if np.any(clip[3] <= 0):
            return None  # behind the camera: clipped away whole
        ndc = clip[:2] / clip[3]
        screen = np.stack([(ndc[0] + 1) * 0.5 * width, (ndc[1] + 1) * 0.5 * height], axis=-1)
        inside = np.ones((height, width), dtype=bool)
        for i in range(4):
            a, b = screen[i], screen[(i + 1) % 4]
            edge = (b[0] - a[0]) * (centres[..., 1] - a[1]) - (b[1] - a[1]) * (centres[..., 0] - a[0])
            inside &= edge >= 0
        return inside

    quad_pixels = 0
    for z in (5.0, -5.0):
        inside = cover([[-0.5, 0, z, 1], [0.5, 0, z, 1], [0.5, 1, z, 1], [-0.5, 1, z, 1]])
        if inside is None:
            continue
        expected[inside] = QUAD
        quad_pixels += int(inside.sum())
    rectangle_pixels = []
    if canvas:
        for x0, x1, colour in RECTANGLES:
            inside = cover([[x0, -0.8, 2, 1], [x1, -0.8, 2, 1], [x1, -0.3, 2, 1], [x0, -0.3, 2, 1]])
            expected[inside] = colour
            rectangle_pixels.append(int(inside.sum()))
    wrong = np.any(np.abs(frame - expected) > 2, axis=-1)
    # Rasterisers may differ on the quad's edge pixels.
    allowed = 4 * (width + height)
    line = "mismatched %d of %d quad %d" % (int(wrong.sum()), width * height, quad_pixels)
    if canvas:
        line += " left %d right %d" % tuple(rectangle_pixels)
        allowed += 4 * (width + height)
    print(line)
    covered = quad_pixels > 0 and all(n > 0 for n in rectangle_pixels)
    return 0 if covered and wrong.sum() <= allowed else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], '--canvas' in sys.argv[2:]))
