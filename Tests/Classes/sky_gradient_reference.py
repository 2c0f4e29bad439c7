#!/usr/bin/env python3
"""The gradient sky along each pixel's view ray, compared with a capture.

usage: sky_gradient_reference.py FRAME.png YAW PITCH
The camera is that of skybox_reference.py (its view rays come from there).
Along a unit ray d the sky is the horizon colour blended towards the zenith
colour by sqrt(d.y) above the horizon and towards the ground colour by
sqrt(-d.y) below it, plus the sun's colour times max(0, d.s)^512 with s the
direction towards the sun. Every pixel must match within 4 levels per
channel, the mean error under 1. Prints the errors and exits 1 when the
frame differs."""
import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from skybox_reference import view_rays  # noqa: E402

SKY = np.array([0.2, 0.4, 0.9])
HORIZON = np.array([0.8, 0.8, 0.7])
GROUND = np.array([0.3, 0.2, 0.1])
SUN = np.array([0.9, 0.7, 0.4])
TOWARDS_SUN = np.array([0.6, 0.45, 0.65]) / np.linalg.norm([0.6, 0.45, 0.65])


def main():
    image = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(np.float64)
    h, w, _ = image.shape
    d = view_rays(w, h, float(sys.argv[2]), float(sys.argv[3]))
    d /= np.linalg.norm(d, axis=-1, keepdims=True)
    y = d[..., 1:2]
    up = HORIZON + (SKY - HORIZON) * np.sqrt(np.maximum(y, 0.0))
    down = HORIZON + (GROUND - HORIZON) * np.sqrt(np.maximum(-y, 0.0))
    colour = np.where(y >= 0.0, up, down)
    sun = np.maximum(d @ TOWARDS_SUN, 0.0) ** 512
    colour = colour + SUN * sun[..., None]
    expected = np.clip(colour, 0.0, 1.0) * 255.0
    error = np.abs(image - expected).max(axis=-1)
    print("largest error %.2f, mean %.3f, sun pixels %d" % (error.max(), error.mean(), int((sun > 0.5).sum())))
    if error.max() > 4.0 or error.mean() > 1.0 or (sun > 0.5).sum() == 0:
        y_bad, x_bad = np.unravel_index(np.argmax(error), error.shape)
        print("worst pixel (%d, %d): %s, expected %s" % (x_bad, y_bad, image[y_bad, x_bad], expected[y_bad, x_bad]))
        sys.exit(1)


if __name__ == "__main__":
    main()
