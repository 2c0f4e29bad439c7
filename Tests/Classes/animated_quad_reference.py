#!/usr/bin/env python3
"""The animated "Left" quad of the whole-player animator test: its clip's
keys evaluated with numpy and SciPy, and the frame drawn with numpy from the
camera's matrices.

usage: animated_quad_reference.py SAMPLES [FRAMES_FOLDER]
SAMPLES holds lines "frame T x y z": after that frame the clip playable's
time was T seconds and the quad's local position (x, y, z). The clip loops
over 2 s: x follows Hermite keys (SciPy's cubic Hermite spline), y dense
samples 10 a second (linear between them), z stays 5. Every position must
equal the keys' values at T within 1e-5. With a folder, each sampled frame's
capture "frame-NNNNN.png" there (when present) must show the background
(49, 77, 121) and the quad x -0.5..0.5, y 0..1 about the evaluated position
in (255, 128, 64), within 2 per channel but for a thin edge.
Prints one line per check and exits 1 on any mismatch."""
import os
import sys

import numpy as np
from PIL import Image
from scipy.interpolate import CubicHermiteSpline

LENGTH = 2.0
# time, value, slope (one slope each side: the curve is smooth).
X_KEYS = [(0.0, 0.0, 0.8), (0.6, 0.4, 0.0), (1.3, -0.3, -0.2), (2.0, 0.0, 0.9)]
Y_RATE = 10.0
Y_SAMPLES = [0.3 * np.sin(np.pi * i / 10.0) for i in range(21)]
Z = 5.0
BACKGROUND = np.array([49, 77, 121])
QUAD = np.array([255, 128, 64])


def position(t):
    t = np.fmod(t, LENGTH)
    keys = np.array(X_KEYS)
    x = CubicHermiteSpline(keys[:, 0], keys[:, 1], keys[:, 2])(t)
    y = np.interp(t * Y_RATE, np.arange(len(Y_SAMPLES)), np.float32(Y_SAMPLES))
    return np.array([x, y, Z])


def perspective(fov, aspect, near, far):
    f = 1.0 / np.tan(np.radians(fov) / 2.0)
    return np.array([[f / aspect, 0, 0, 0], [0, f, 0, 0],
                     [0, 0, (far + near) / (near - far), 2 * far * near / (near - far)], [0, 0, -1, 0]])


def compare_frame(path, p):
    frame = np.asarray(Image.open(path).convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    clip = perspective(60.0, width / height, 0.3, 1000.0) @ np.diag([1.0, 1.0, -1.0, 1.0])
    corners = np.array([[p[0] - 0.5, p[1], p[2], 1], [p[0] + 0.5, p[1], p[2], 1],
                        [p[0] + 0.5, p[1] + 1, p[2], 1], [p[0] - 0.5, p[1] + 1, p[2], 1]]).T
    c = clip @ corners
    ndc = c[:2] / c[3]
    screen = np.stack([(ndc[0] + 1) * 0.5 * width, (ndc[1] + 1) * 0.5 * height], axis=-1)
    ys, xs = np.mgrid[0:height, 0:width]
    cx, cy = xs + 0.5, height - (ys + 0.5)
    inside = np.ones((height, width), dtype=bool)
    for i in range(4):
        a, b = screen[i], screen[(i + 1) % 4]
        inside &= (b[0] - a[0]) * (cy - a[1]) - (b[1] - a[1]) * (cx - a[0]) >= 0
    expected = np.empty_like(frame)
    expected[:, :] = BACKGROUND
    expected[inside] = QUAD
    wrong = int(np.any(np.abs(frame - expected) > 2, axis=-1).sum())
    allowed = 4 * (width + height)
    print("%s: quad at %.3f %.3f mismatched %d of %d quad %d" % (os.path.basename(path), p[0], p[1], wrong,
                                                                width * height, int(inside.sum())))
    return inside.sum() > 0 and wrong <= allowed


def main(samples, folder):
    ok = True
    for line in open(samples):
        frame, t, *values = line.split()
        expected = position(float(t))
        error = np.max(np.abs(np.array([float(v) for v in values]) - expected))
        good = error <= 1e-5
        print("frame %s time %s position %s expected %s error %.2g%s" % (frame, t, ' '.join(values),
                                                                           ' '.join('%.6f' % v for v in expected),
                                                                           error, '' if good else ' MISMATCH'))
        ok = ok and good
        png = os.path.join(folder, 'frame-%05d.png' % int(frame)) if folder else ''
        if png and os.path.exists(png):
            ok = compare_frame(png, expected) and ok
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ''))
