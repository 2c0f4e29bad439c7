#!/usr/bin/env python3
"""Ray-traces the lit sphere scene with numpy and compares it with a capture.

usage: lit_sphere_reference.py FRAME.png [--halo | --spot RESOURCES | --directional]
The camera sits at the origin looking down +z (field of view 60, aspect of
the frame). A sphere of radius 1 at (0, 0, 4) has the diffuse colour ALBEDO.
A directional light of colour DIRECTIONAL shines along DIRECTION; a point
light at POINT with range RANGE and colour POINT_COLOUR adds
colour x max(0, n.l) x attenuation, attenuation = 1 / (1 + 25 x) faded to 0
between x = 0.64 and 1 of the squared distance over the squared range.
A flat ambient colour AMBIENT adds to both (with --directional there is no
point light). Inside the silhouette (rays that pass the centre closer
than 0.95) every pixel must match within 6 levels per channel, the mean
error under 1.5. With --halo, the pixel at the point light must be at
least 100 levels (summed over the channels) brighter than the sphere or
the background (64, 64, 64) would be there.
With --spot, the sphere is lit by the ambient colour and only the SPOTS: a
spot light at a position, looking along a direction (up +y), its angle,
range r and colour: a point in the light's frame (x, y, z) is projected by
the light matrix to x / w, y / w with w = 2 z / r / cotangent of the half
angle (x, y, z over the range); the cone is the alpha of the built-in
"Soft.psd" texture read from RESOURCES (bilinear, repeating) at that
coordinate + 0.5, zero behind the light and outside the texture's square,
times the same attenuation. The
second spot sits close to the sphere looking across it, half of the sphere
behind it: its mirrored cone would light much of the side facing it.
Prints the errors and exits 1 when the frame differs."""
import os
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
# Position, direction, angle, range and colour of each spot light.
SPOTS = [(np.array([0.0, 1.8, 2.2]), np.array([0.0, -1.8, 1.8]), 40.0, 6.0, np.array([1.0, 0.9, 0.7])),
         (np.array([0.6, 0.6, 3.15]), np.array([1.0, -1.0, 0.0]), 120.0, 6.0, np.array([0.8, 0.9, 1.0]))]
SOFT_DISC_PATH_ID = 10001


def attenuate(x):
    a = 1.0 / (1.0 + 25.0 * x)
    return np.where(x < 0.64, a, np.where(x > 1.0, 0.0, a * (1.0 - (x - 0.64) / 0.36)))


def soft_disc(resources):
    """The alpha of the built-in soft disc, row 0 first, as the player loads it."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Tools'))
    import check_player_data
    f = check_player_data.parse(resources)
    texture = check_player_data.read_object(f, next(o for o in f['objects'] if o['path_id'] == SOFT_DISC_PATH_ID))
    assert texture['m_Name'] == 'Soft.psd' and texture['m_TextureFormat'] == 4
    w, h = texture['m_Width'], texture['m_Height']
    return np.array(texture['image data'], dtype=np.float64).reshape(h, w, 4)[..., 3] / 255.0


def bilinear_repeat(image, u, v):
    h, w = image.shape
    x = u * w - 0.5
    y = v * h - 0.5
    x0 = np.floor(x)
    y0 = np.floor(y)
    fx = x - x0
    fy = y - y0
    x0 = x0.astype(np.int64)
    y0 = y0.astype(np.int64)

    def at(i, j):
        return image[np.mod(j, h), np.mod(i, w)]
    return ((at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
            (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy)


def spot_light(p, n, cookie, spot):
    position, direction, angle, light_range, light_colour = spot
    forward = direction / np.linalg.norm(direction)
    right = np.cross(np.array([0.0, 1.0, 0.0]), forward)
    right /= np.linalg.norm(right)
    up = np.cross(forward, right)
    local = np.stack([(p - position) @ right, (p - position) @ up, (p - position) @ forward], axis=-1) / light_range
    cotangent = 1.0 / np.tan(np.radians(angle) / 2.0)
    w = 2.0 * local[..., 2] / cotangent
    safe = np.where(w > 0.0, w, 1.0)
    u = local[..., 0] / safe + 0.5
    v = local[..., 1] / safe + 0.5
    square = (u >= 0.0) & (u <= 1.0) & (v >= 0.0) & (v <= 1.0)
    cone = np.where((w > 0.0) & square, bilinear_repeat(cookie, np.clip(u, 0.0, 1.0), np.clip(v, 0.0, 1.0)), 0.0)
    to_light = position - p
    l = to_light / np.linalg.norm(to_light, axis=-1, keepdims=True)
    weight = np.maximum(0.0, np.sum(n * l, axis=-1)) * cone * attenuate(np.sum(local ** 2, axis=-1))
    return light_colour * weight[..., None]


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
    if '--spot' in sys.argv[2:]:
        cookie = soft_disc(sys.argv[sys.argv.index('--spot') + 1])
        colour = AMBIENT + sum(spot_light(p, n, cookie, spot) for spot in SPOTS)
    else:
        colour = AMBIENT + DIRECTIONAL * np.maximum(0.0, n @ -DIRECTION)[..., None]
        to_light = POINT - p
        d2 = np.sum(to_light ** 2, axis=-1)
        l = to_light / np.sqrt(d2)[..., None]
        point = 0.0 if '--directional' in sys.argv[2:] else 1.0
        colour = colour + point * POINT_COLOUR * (np.maximum(0.0, np.sum(n * l, axis=-1)) * attenuate(d2 / RANGE ** 2))[..., None]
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
