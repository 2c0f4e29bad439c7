#!/usr/bin/env python3
"""Ray-traces the lit sphere scene with numpy and compares it with a capture.

usage: lit_sphere_reference.py FRAME.png [--halo]
The camera sits at the origin looking down +z (field of view 60, aspect of
the frame). A sphere of radius 1 at (0, 0, 4) has the diffuse colour ALBEDO.
A directional light of colour DIRECTIONAL shines along DIRECTION; a point
light at POINT with range RANGE and colour POINT_COLOUR adds
colour x max(0, n.l) x attenuation, attenuation = 1 / (1 + 25 x) faded to 0
between x = 0.64 and 1 of the squared distance over the squared range.
A flat ambient colour AMBIENT adds to both. Inside the silhouette (rays that pass the centre closer
than 0.95) every pixel must match within 6 levels per channel, the mean
error under 1.5. With --halo, the pixel at the point light must be at
least 100 levels (summed over the channels) brighter than the sphere or
the background (64, 64, 64) would be there.
Prints the errors and exits 1 when the frame differs."""
import sys

import numpy as np
from PIL import Image

ALBEDO = np.array([0.8, 0.8, 0.8])
DIRECTIONAL = np.array([0.6, 0.6, 0.6])
DIRECTION = np.array([1.0, -1.0, 1.0]) / np.sqrt(3.0)
POINT = np.array([0.4, 0.9, 2.4])
POINT_COLOUR = np.array([1.0, 0.5, 0.2])
RANGE = 3.0
AMBIENT = np.array([0.2, 0.25, 0.3])
CENTRE = np.array([0.0, 0.0, 4.0])
BACKGROUND = np.array([64.0, 64.0, 64.0])


def attenuate(x):
    a = 1.0 / (1.0 + 25.0 * x)
    return np.where(x < 0.64, a, np.where(x > 1.0, 0.0, a * (1.0 - (x - 0.64) / 0.36)))


def main():
    image = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(np.float64)
    h, w, _ = image.shape
    tan = np.tan(np.radians(30.0))
    ys, xs = np.mgrid[0:h, 0:w]
    ndc_x = (xs + 0.5) / w * 2.0 - 1.0
    ndc_y = 1.0 - (ys + 0.5) / h * 2.0
    rays = np.stack([ndc_x * tan * w / h, ndc_y * tan, np.ones_like(ndc_x)], axis=-1)
    rays /= np.linalg.norm(rays, axis=-1, keepdims=True)
    along = rays @ CENTRE
    closest = np.linalg.norm(rays * along[..., None] - CENTRE, axis=-1)
    inside = closest < 0.95
    t = along - np.sqrt(np.maximum(1.0 - closest ** 2, 0.0))
    p = rays * t[..., None]
    n = (p - CENTRE)
    n /= np.linalg.norm(n, axis=-1, keepdims=True)
    colour = AMBIENT + DIRECTIONAL * np.maximum(0.0, n @ -DIRECTION)[..., None]
    to_light = POINT - p
    d2 = np.sum(to_light ** 2, axis=-1)
    l = to_light / np.sqrt(d2)[..., None]
    colour = colour + POINT_COLOUR * (np.maximum(0.0, np.sum(n * l, axis=-1)) * attenuate(d2 / RANGE ** 2))[..., None]
    expected = np.clip(ALBEDO * colour, 0.0, 1.0) * 255.0
    error = np.abs(image - expected)[inside]
    if '--halo' in sys.argv[2:]:
        # The point light's pixel: a halo in front of the sphere brightens it.
        q = POINT / POINT[2]
        px = int((q[0] / (tan * w / h) + 1.0) / 2.0 * w)
        py = int((1.0 - q[1] / tan) / 2.0 * h)
        plain = expected[py, px] if closest[py, px] < 1.0 else BACKGROUND
        halo = image[py, px].sum() - plain.sum()
        print('halo gain %.1f' % halo)
        if halo < 100.0:
            return 1
        return 0
    print('pixels %d max %.1f mean %.2f' % (error.shape[0], error.max(), error.mean()))
    return 0 if error.shape[0] > 10000 and error.max() <= 6.0 and error.mean() < 1.5 else 1


if __name__ == '__main__':
    sys.exit(main())
