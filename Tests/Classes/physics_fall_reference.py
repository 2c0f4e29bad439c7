# Checks a falling box's heights against float32 semi-implicit Euler:
# v += g dt; y += v dt per fixed step of 0.02 s from y = 10 at rest. Each
# line of the track is "frame fixed-time y contact-offset". Until the box
# nears the floor, every frame's height must be the Euler height after the
# step count its fixed clock gives (one constant offset for the whole run,
# the steps before the first frame); at the end it rests at 0.5 within the
# contact offset.
import sys

import numpy as np

rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
times = np.array([float(r[1]) for r in rows])
heights = np.array([float(r[2]) for r in rows], dtype=np.float64)
offset = float(rows[-1][3])

dt = np.float32(0.02)
g = np.float32(-9.81)
euler = [np.float32(10.0)]
y, v = np.float32(10.0), np.float32(0.0)
for _ in range(400):
    v = np.float32(v + g * dt)
    y = np.float32(y + v * dt)
    euler.append(y)
euler = np.array(euler, dtype=np.float64)

steps = np.rint(times / 0.02).astype(int)
falling = heights > 0.5 + 0.1
# Frames are keyed by the fixed clock's step count, so a loaded machine
# (more steps per frame) still compares every frame it drew.
if falling.sum() < 10:
    sys.exit("the box did not fall freely for long: %d frames; first rows %s" % (falling.sum(), rows[:25]))
best = None
for base in range(-3, 4):
    k = steps[falling] + base
    if (k < 0).any():
        continue
    error = np.abs(euler[k] - heights[falling]).max()
    if best is None or error < best[1]:
        best = (base, error)
if best is None or best[1] > 1e-4:
    sys.exit("heights are not the Euler steps: best offset %s, error %s" % best if best else "no offset")
if (np.diff(steps) < 0).any():
    sys.exit("the fixed clock ran backwards")
rest = heights[-20:]
if np.abs(rest - 0.5).max() > offset + 1e-3:
    sys.exit("the box does not rest at 0.5: %s" % rest)
print("ok: offset %d, error %.3g, rest %.5f" % (best[0], best[1], rest[-1]))
