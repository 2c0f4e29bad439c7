#!/usr/bin/env python3
"""Traces the screen motion of two spheres with numpy and compares a read-back motion-vector texture.

usage: motion_vector_reference.py FILE.raw NEAR FAR R MX MY MZ SX SY SZ DX DY DZ
FILE.raw: "W H\\n" then W x H RGBA float32 values, bottom row first. The
camera sits still at the origin looking down +z (field of view 60, aspect
W / H); spheres of radius R at M (moved by D since the last frame) and at S
(still). Each pixel holds in red and green the motion in viewport units:
half the difference of the normalized device x and y of the surface point
seen there and of that point a frame ago (M's points a frame ago are D
back; everything else did not move).
Inside a silhouette (rays passing the centre closer than 0.95 R) the moving
sphere must match within 0.0015 plus 5 percent (the facets of the sphere
mesh lie slightly inside the sphere; the texture holds half floats), the
still sphere and the background (farther than 1.05 R from both) be zero
within 0.0002. The texture may be stored either way up, its y motion then
negated. Exits 1 on a difference."""
import sys

import numpy as np


def trace(rays, centre, radius):
    along = rays @ centre
    closest = np.linalg.norm(rays * along[..., None] - centre, axis=-1)
    t = along - np.sqrt(np.maximum(radius ** 2 - closest ** 2, 0.0))
    return closest, rays * t[..., None]


def main():
    path = sys.argv[1]
    near, far, radius = (float(v) for v in sys.argv[2:5])
    moving = np.array([float(v) for v in sys.argv[5:8]])
    still = np.array([float(v) for v in sys.argv[8:11]])
    step = np.array([float(v) for v in sys.argv[11:14]])
    with open(path, 'rb') as f:
        w, h = (int(v) for v in f.readline().split())
        image = np.frombuffer(f.read(), dtype=np.float32).reshape(h, w, 4).astype(np.float64)
    tan = np.tan(np.radians(30.0))
    aspect = w / h
    ys, xs = np.mgrid[0:h, 0:w]
    ndc_x = (xs + 0.5) / w * 2.0 - 1.0
    ndc_y = (ys + 0.5) / h * 2.0 - 1.0  # row 0 at the bottom
    rays = np.stack([ndc_x * tan * aspect, ndc_y * tan, np.ones_like(ndc_x)], axis=-1)
    rays /= np.linalg.norm(rays, axis=-1, keepdims=True)

    def ndc(p):
        return np.stack([p[..., 0] / (p[..., 2] * tan * aspect), p[..., 1] / (p[..., 2] * tan)], axis=-1)

    closest_m, p = trace(rays, moving, radius)
    closest_s, _ = trace(rays, still, radius)
    inside_m = closest_m < 0.95 * radius
    inside_s = closest_s < 0.95 * radius
    background = (closest_m > 1.05 * radius) & (closest_s > 1.05 * radius)
    expected = (ndc(p) - ndc(p - step)) * 0.5
    best = None
    for flipped in (False, True):
        got = image[::-1, :, :2].copy() if flipped else image[..., :2].copy()
        if flipped:
            got[..., 1] = -got[..., 1]
        error = np.abs(got - expected).max(axis=-1)
        allowed = 0.0015 + 0.05 * np.abs(expected).max(axis=-1)
        moving_ok = (error[inside_m] <= allowed[inside_m]).mean()
        still_error = np.abs(got[inside_s]).max()
        background_error = np.abs(got[background]).max()
        result = (moving_ok, flipped, error[inside_m].max(), np.abs(expected[inside_m]).max(axis=-1).mean(),
                  still_error, background_error)
        if best is None or result[0] > best[0]:
            best = result
    moving_ok, flipped, moving_error, mean_motion, still_error, background_error = best
    print('moving sphere: pixels %d within tolerance %.4f (max error %.5f, mean motion %.5f)%s; '
          'still sphere: pixels %d max %.5f; background max %.5f' %
          (inside_m.sum(), moving_ok, moving_error, mean_motion, ' (stored upside down)' if flipped else '',
           inside_s.sum(), still_error, background_error))
    ok = (inside_m.sum() > 1000 and inside_s.sum() > 1000 and moving_ok == 1.0 and still_error <= 0.0002 and
          background_error <= 0.0002 and mean_motion > 0.003)
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
