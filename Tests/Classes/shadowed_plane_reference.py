#!/usr/bin/env python3
"""Checks a capture of the shadowed plane scene against numpy's projection.

usage: shadowed_plane_reference.py FRAME.png [point X Y Z RANGE |
       spot X Y Z DX DY DZ ANGLE RANGE RESOURCES | soft BAND]
The camera sits at the origin looking down +z (field of view 60, aspect of
the frame). The plane's top face is y = -1 over x in [-7, 7], z in [1, 13];
a unit cube centred at (0, 0, 6) floats above it. A directional light of
colour DIRECTIONAL shines along DIRECTION; a flat AMBIENT adds everywhere.
A plane point is shadowed when the ray from it towards the light meets the
cube. Plane pixels whose ray misses the cube, more than MARGIN pixels from
the shadow's edge and from the cube's outline, must be
ALBEDO x (AMBIENT + DIRECTIONAL x n.l) when lit and ALBEDO x AMBIENT when
shadowed, within TOLERANCE levels per channel; both kinds must be present.
With "point" a point light of colour DIRECTIONAL at (X, Y, Z) stands in for
the directional one: a plane point is shadowed when the ray towards the
light's position meets the cube, and the light falls off as the add pass's
1 / (1 + 25 d^2 / RANGE^2), faded to 0 between 0.64 and 1 of RANGE^2.
With "spot" a spot light at (X, Y, Z) looking along (DX, DY, DZ) (up +y)
with its ANGLE and RANGE stands in for it, its cone the built-in soft disc
read from RESOURCES, as lit_sphere_reference.py projects it.
With "soft" the directional light's shadow is filtered: pixels within BAND
pixels of the shadow's edge (its penumbra) are left out of the lit and
shadowed counts and must each lie between the two colours, and at least
SOFT_SHARE of them strictly between (more than TOLERANCE from both).
Prints the counts and errors and exits 1 when the frame differs."""
import os
import sys

import numpy as np
from PIL import Image

ALBEDO = np.array([0.8, 0.8, 0.8])
DIRECTIONAL = np.array([0.6, 0.6, 0.6])
DIRECTION = np.array([0.5, -1.0, 0.8]) / np.linalg.norm([0.5, -1.0, 0.8])
AMBIENT = np.array([0.2, 0.25, 0.3])
CUBE_MIN = np.array([-0.5, -0.5, 5.5])
CUBE_MAX = np.array([0.5, 0.5, 6.5])
PLANE_Y = -1.0
PLANE_X = (-7.0, 7.0)
PLANE_Z = (1.0, 13.0)
# The shadow's edge steps by whole shadow-map texels; the scene's quality level
# makes them smaller than a pixel of the frame at the cube.
MARGIN = 2
TOLERANCE = 6.0
# A hard edge leaves few pixels between the colours: those its pixel straddles.
SOFT_SHARE = 0.05


def hits_box(origin, direction):
    """Whether each ray origin + t direction, t > 0, meets the cube."""
    with np.errstate(divide='ignore', invalid='ignore'):
        inverse = 1.0 / direction
        t0 = (CUBE_MIN - origin) * inverse
        t1 = (CUBE_MAX - origin) * inverse
    near = np.nanmax(np.minimum(t0, t1), axis=-1)
    far = np.nanmin(np.maximum(t0, t1), axis=-1)
    return (far >= np.maximum(near, 0.0))


def grow(mask, pixels):
    """The mask widened by the pixel count in every direction."""
    out = mask.copy()
    for dy in range(-pixels, pixels + 1):
        for dx in range(-pixels, pixels + 1):
            out |= np.roll(np.roll(mask, dy, axis=0), dx, axis=1)
    return out


def main():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    image = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(np.float64)
    h, w, _ = image.shape
    tan = np.tan(np.radians(30.0))
    ys, xs = np.mgrid[0:h, 0:w]
    ndc_x = (xs + 0.5) / w * 2.0 - 1.0
    ndc_y = 1.0 - (ys + 0.5) / h * 2.0
    rays = np.stack([ndc_x * tan * w / h, ndc_y * tan, np.ones_like(ndc_x)], axis=-1)
    down = rays[..., 1] < 0.0
    t = np.where(down, PLANE_Y / np.where(down, rays[..., 1], -1.0), np.inf)
    p = rays * t[..., None]
    plane = down & (p[..., 0] > PLANE_X[0]) & (p[..., 0] < PLANE_X[1]) & (p[..., 2] > PLANE_Z[0]) & \
        (p[..., 2] < PLANE_Z[1])
    cube = hits_box(np.zeros_like(rays), rays)
    origin = np.where(plane[..., None], p, 0.0)
    ambient = ALBEDO * AMBIENT
    if len(sys.argv) > 2 and sys.argv[2] == 'point':
        light = np.array([float(v) for v in sys.argv[3:6]])
        squared = np.sum((light - origin) ** 2, axis=-1) / float(sys.argv[6]) ** 2
        falloff = 1.0 / (1.0 + 25.0 * squared)
        falloff = np.where(squared < 0.64, falloff, np.where(squared > 1.0, 0.0, falloff * (1.0 - (squared - 0.64) / 0.36)))
        to_light = light - origin
        n_dot_l = np.maximum(0.0, to_light[..., 1]) / np.maximum(np.linalg.norm(to_light, axis=-1), 1e-9)
        shadowed = hits_box(origin, to_light)
        lit_colour = np.clip(ambient + ALBEDO * DIRECTIONAL * (n_dot_l * falloff)[..., None], 0.0, 1.0) * 255.0
    elif len(sys.argv) > 2 and sys.argv[2] == 'spot':
        import lit_sphere_reference
        values = [float(v) for v in sys.argv[3:11]]
        light = np.array(values[0:3])
        spot = (light, np.array(values[3:6]), values[6], values[7], DIRECTIONAL)
        normals = np.broadcast_to(np.array([0.0, 1.0, 0.0]), p.shape)
        cookie = lit_sphere_reference.soft_disc(sys.argv[11])
        shadowed = hits_box(origin, light - origin)
        lit_colour = np.clip(ambient + ALBEDO * lit_sphere_reference.spot_light(origin, normals, cookie, spot),
                             0.0, 1.0) * 255.0
    else:
        shadowed = hits_box(origin, np.broadcast_to(-DIRECTION, p.shape))
        lit_colour = np.broadcast_to(
            np.clip(ALBEDO * (AMBIENT + DIRECTIONAL * max(0.0, -DIRECTION[1])), 0.0, 1.0) * 255.0, p.shape)
    soft = len(sys.argv) > 2 and sys.argv[2] == 'soft'
    band = int(sys.argv[3]) if soft else MARGIN
    # Beyond the margin of every edge: the plane's, the cube's outline and the shadow's.
    edge = grow(shadowed & plane, band) & grow(~shadowed & plane, band)
    clear = plane & ~grow(cube, MARGIN) & ~grow(~plane, MARGIN)
    usable = clear & ~edge
    dark_colour = np.clip(ALBEDO * AMBIENT, 0.0, 1.0) * 255.0
    penumbra_ok = True
    if soft:
        penumbra = clear & edge
        low = np.minimum(dark_colour, lit_colour[penumbra])
        high = np.maximum(dark_colour, lit_colour[penumbra])
        values = image[penumbra]
        outside = ((values < low - TOLERANCE) | (values > high + TOLERANCE)).any(axis=-1)
        between = ((values > low + TOLERANCE) & (values < high - TOLERANCE)).all(axis=-1)
        share = between.mean() if penumbra.any() else 0.0
        print('penumbra pixels %d (%d outside the colours, %.2f strictly between)' %
              (penumbra.sum(), outside.sum(), share))
        penumbra_ok = penumbra.sum() > 100 and not outside.any() and share >= SOFT_SHARE
    lit = usable & ~shadowed
    dark = usable & shadowed
    lit_error = np.abs(image[lit] - lit_colour[lit]).max(axis=-1) if lit.any() else np.zeros(0)
    dark_error = np.abs(image[dark] - dark_colour).max(axis=-1) if dark.any() else np.zeros(0)
    print('lit pixels %d (max error %.1f, %d off), shadowed pixels %d (max error %.1f, %d off)' %
          (lit.sum(), lit_error.max(initial=0.0), (lit_error > TOLERANCE).sum(), dark.sum(),
           dark_error.max(initial=0.0), (dark_error > TOLERANCE).sum()))
    for name, mask, error in (('lit', lit, lit_error), ('shadowed', dark, dark_error)):
        off = np.argwhere(mask)[error > TOLERANCE]
        if len(off):
            print('%s pixels off at rows %d-%d, columns %d-%d, e.g. %s = %s' %
                  (name, off[:, 0].min(), off[:, 0].max(), off[:, 1].min(), off[:, 1].max(), tuple(off[0]),
                   image[tuple(off[0])]))
    ok = lit.sum() > 10000 and dark.sum() > 500 and (lit_error <= TOLERANCE).all() and \
        (dark_error <= TOLERANCE).all() and penumbra_ok
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
