# A box falling from y = 10 at rest under float32 semi-implicit Euler:
# v += g dt; y += v dt per fixed step of 0.02 s. Tracked frames are keyed to
# the Euler steps by the fixed clock's step count plus one constant offset
# (the steps before the first frame), so a loaded machine drawing fewer
# frames is still compared frame by frame.
import numpy as np

DT = 0.02


def heights(steps=400):
    """The height after each step, from step 0 (the start)."""
    dt = np.float32(DT)
    g = np.float32(-9.81)
    euler = [np.float32(10.0)]
    y, v = np.float32(10.0), np.float32(0.0)
    for _ in range(steps):
        v = np.float32(v + g * dt)
        y = np.float32(y + v * dt)
        euler.append(y)
    return np.array(euler, dtype=np.float64)


def fit(times, tracked, euler):
    """Step counts of the frames, which frames fall freely (well above the
    floor), and the best (offset, largest error) over those frames, or None."""
    steps = np.rint(times / DT).astype(int)
    falling = tracked > 0.5 + 0.1
    best = None
    if not falling.any():
        return steps, falling, best
    for base in range(-3, 4):
        k = steps[falling] + base
        if (k < 0).any():
            continue
        error = np.abs(euler[k] - tracked[falling]).max()
        if best is None or error < best[1]:
            best = (base, error)
    return steps, falling, best
