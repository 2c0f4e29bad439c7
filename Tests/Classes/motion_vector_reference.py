#!/usr/bin/env python3
"""Traces the screen motion of two spheres with numpy and compares a read-back motion-vector texture.

usage: motion_vector_reference.py FILE.raw NEAR FAR R MX MY MZ SX SY SZ DX DY DZ CX CY CZ EX EY EZ
FILE.raw: "W H\\n" then W x H RGBA float32 values, bottom row first. The
camera sits at C (moved by E since the last frame) looking down +z (field of
view 60, aspect W / H, planes NEAR and FAR); spheres of radius R at M (moved
by D since the last frame) and at S (still). Each pixel holds in red and
green the motion in viewport units: half the difference of the normalized
device x and y of the point seen there (on a sphere, else on the far plane)
now and a frame ago, when M's points were D back and the camera at C - E.
Inside a silhouette (rays passing the centre closer than 0.95 R) the motion
must match within 0.0015 plus 5 percent (the facets of the sphere mesh lie
slightly inside the sphere; the texture holds half floats), on the
background (farther than 1.05 R from both) within 0.0002 plus 5 percent. The
texture may be stored either way up, its y motion then negated. Exits 1 on a
difference."""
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
    moving, still, step, camera, camera_step = (np.array([float(v) for v in sys.argv[i:i + 3]])
                                                for i in (5, 8, 11, 14, 17))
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

    def ndc(p):  # camera-relative points
        return np.stack([p[..., 0] / (p[..., 2] * tan * aspect), p[..., 1] / (p[..., 2] * tan)], axis=-1)

    # Camera-relative points: the spheres seen from the camera's place now.
    closest_m, p_m = trace(rays, moving - camera, radius)
    closest_s, p_s = trace(rays, still - camera, radius)
    inside_m = closest_m < 0.95 * radius
    inside_s = closest_s < 0.95 * radius
    background = (closest_m > 1.05 * radius) & (closest_s > 1.05 * radius)
    p_far = rays * (far / rays[..., 2])[..., None]
    current = np.where(inside_m[..., None], p_m, np.where(inside_s[..., None], p_s, p_far))
    before = current + camera_step - np.where(inside_m[..., None], step, 0.0)
    expected = (ndc(current) - ndc(before)) * 0.5
    magnitude = np.abs(expected).max(axis=-1)
    allowed = np.where(background, 0.0002, 0.0015) + 0.05 * magnitude
    checked = inside_m | inside_s | background
    best = None
    for flipped in (False, True):
        got = image[::-1, :, :2].copy() if flipped else image[..., :2].copy()
        if flipped:
            got[..., 1] = -got[..., 1]
        error = np.abs(got - expected).max(axis=-1)
        within = error <= allowed
        result = (within[checked].mean(), flipped, [(error[m].max(), magnitude[m].mean(), within[m].mean())
                                                    for m in (inside_m, inside_s, background)])
        if best is None or result[0] > best[0]:
            best = result
    fraction, flipped, parts = best
    print('%s; %s' % ('; '.join('%s: pixels %d within %.4f (max error %.5f, mean motion %.5f)' %
                                (name, mask.sum(), ok, err, mean)
                                for name, mask, (err, mean, ok) in zip(('moving sphere', 'still sphere', 'background'),
                                                                        (inside_m, inside_s, background), parts)),
                      'stored upside down' if flipped else 'stored bottom row first'))
    ok = inside_m.sum() > 1000 and inside_s.sum() > 1000 and fraction == 1.0 and parts[0][1] > 0.003
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
