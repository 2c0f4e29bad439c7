# Checks a falling box's heights against float32 semi-implicit Euler:
# v += g dt; y += v dt per fixed step of 0.02 s from y = 10 at rest. Each
# line of the track is "frame fixed-time y contact-offset qx qy qz qw". Until
# the box nears the floor, every frame's height must be the Euler height
# after the step count its fixed clock gives (one constant offset for the
# whole run, the steps before the first frame); at the end it rests at 0.5
# within the contact offset.
#
# usage: physics_fall_reference.py TRACK [FRAMES_FOLDER]
# With a folder, each tracked frame's capture "frame-NNNNN.png" there (when
# present) must show the background (64, 64, 64) and the unit cube at
# (0, y, 0) turned by the tracked rotation, flat (255, 128, 64), seen by the
# camera at (0, 5, -15) looking down +z (field of view 60, planes 0.3 and
# 1000): within 2 per channel but for a thin edge of the silhouette.
import os
import sys

import numpy as np
from PIL import Image
from scipy.spatial import ConvexHull

import physics_euler

CAMERA = np.array([0.0, 5.0, -15.0])
BACKGROUND = np.array([64, 64, 64])
CUBE = np.array([255, 128, 64])


def perspective(fov, aspect, near, far):
    f = 1.0 / np.tan(np.radians(fov) / 2.0)
    return np.array([[f / aspect, 0, 0, 0], [0, f, 0, 0],
                     [0, 0, (far + near) / (near - far), 2 * far * near / (near - far)], [0, 0, -1, 0]])


def rotation(q):
    x, y, z, w = q
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                     [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                     [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])


def compare_frame(path, t, y, q):
    frame = np.asarray(Image.open(path).convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    corners = np.array([[sx, sy, sz] for sx in (-0.5, 0.5) for sy in (-0.5, 0.5) for sz in (-0.5, 0.5)])
    world = corners @ rotation(q).T + np.array([0.0, y, 0.0])
    view = (world - CAMERA) * np.array([1.0, 1.0, -1.0])
    c = perspective(60.0, width / height, 0.3, 1000.0) @ np.hstack([view, np.ones((8, 1))]).T
    ndc = c[:2] / c[3]
    screen = np.stack([(ndc[0] + 1) * 0.5 * width, (ndc[1] + 1) * 0.5 * height], axis=-1)
    hull = ConvexHull(screen)
    ys, xs = np.mgrid[0:height, 0:width]
    points = np.stack([xs + 0.5, height - (ys + 0.5)], axis=-1)
    inside = np.all(points @ hull.equations[:, :2].T + hull.equations[:, 2] <= 0, axis=-1)
    expected = np.empty_like(frame)
    expected[:, :] = BACKGROUND
    expected[inside] = CUBE
    wrong = int(np.any(np.abs(frame - expected) > 2, axis=-1).sum())
    # One pixel either side of the silhouette's outline may differ.
    allowed = int(2 * hull.area) + 8
    print("%s: fixed time %.2f, cube at y %.4f mismatched %d of %d (allowed %d), cube %d pixels" %
          (os.path.basename(path), t, y, wrong, width * height, allowed, int(inside.sum())))
    return inside.sum() > 0 and wrong <= allowed

rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
times = np.array([float(r[1]) for r in rows])
heights = np.array([float(r[2]) for r in rows], dtype=np.float64)
offset = float(rows[-1][3])

euler = physics_euler.heights()
steps, falling, best = physics_euler.fit(times, heights, euler)
# Frames are keyed by the fixed clock's step count, so a loaded machine
# (more steps per frame: the fall can take as few as nine frames) still
# compares every frame it drew.
if falling.sum() < 4:
    sys.exit("the box did not fall freely for long: %d frames; first rows %s" % (falling.sum(), rows[:25]))
if best is None or best[1] > 1e-4:
    sys.exit("heights are not the Euler steps: best offset %s, error %s" % best if best else "no offset")
if (np.diff(steps) < 0).any():
    sys.exit("the fixed clock ran backwards")
rest = heights[-20:]
if np.abs(rest - 0.5).max() > offset + 1e-3:
    sys.exit("the box does not rest at 0.5: %s" % rest)
print("ok: offset %d, error %.3g, rest %.5f" % (best[0], best[1], rest[-1]))

folder = sys.argv[2] if len(sys.argv) > 2 else ''
drawn = True
for r in rows:
    png = os.path.join(folder, 'frame-%05d.png' % int(r[0])) if folder else ''
    if png and os.path.exists(png):
        drawn = compare_frame(png, float(r[1]), float(r[2]), [float(v) for v in r[4:8]]) and drawn
if not drawn:
    sys.exit("a capture does not show the cube where the track puts it")
