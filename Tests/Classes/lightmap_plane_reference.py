#!/usr/bin/env python3
"""Traces the lightmapped plane scene with numpy and compares it with a capture.

usage: lightmap_plane_reference.py FRAME.png [--realtime X Y]
The camera sits at the origin looking down +z (field of view 60, aspect of
the frame). A 2 x 2 plane at z = 4 faces it, its second UV set running from
(0, 0) at (-1, -1) to (1, 1) at (1, 1); its renderer's lightmap scale and
offset (0.5, 0.5, 0.25, 0.25) take that to the lightmap's middle. The 4 x 4
lightmap is RGBM (decode 5 x alpha x rgb in gamma colour space), sampled at
the nearest texel, row 0 at v = 0; its texel (x, y) has red 40 + 50 x + 10 y,
green 200 - 40 y, blue 30 + 20 x y and alpha 51 + 25 ((x + y) mod 3). The
plane shows ALBEDO times the decoded texel; no light and no ambient add to
it. Pixels more than 1.5 pixels from the plane's edges and the texel seams
must match within 3 levels per channel, the background (64, 64, 64) within
1. Prints the errors and exits 1 when the frame differs. With --realtime the
same texture is the realtime lightmap, decoded as (X alpha rgb)^Y."""
import sys

import numpy as np
from PIL import Image

ALBEDO = np.array([0.8, 0.6, 1.0])
SCALE_OFFSET = np.array([0.5, 0.5, 0.25, 0.25])
BACKGROUND = np.array([64.0, 64.0, 64.0])
DISTANCE = 4.0


def texels():
    y, x = np.mgrid[0:4, 0:4]
    return np.stack([40 + 50 * x + 10 * y, 200 - 40 * y, 30 + 20 * x * y, 51 + 25 * ((x + y) % 3)],
                    axis=-1).astype(np.float64) / 255.0


def main():
    image = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(np.float64)
    h, w, _ = image.shape
    tan = np.tan(np.radians(30.0))
    ys, xs = np.mgrid[0:h, 0:w]
    ndc_x = (xs + 0.5) / w * 2.0 - 1.0
    ndc_y = 1.0 - (ys + 0.5) / h * 2.0
    # Where each pixel's ray meets z = 4, and the size of one pixel there.
    px = ndc_x * tan * w / h * DISTANCE
    py = ndc_y * tan * DISTANCE
    pixel = 2.0 * tan * DISTANCE / h
    inside = (np.abs(px) < 1.0) & (np.abs(py) < 1.0)
    u = (px + 1.0) / 2.0 * SCALE_OFFSET[0] + SCALE_OFFSET[2]
    v = (py + 1.0) / 2.0 * SCALE_OFFSET[1] + SCALE_OFFSET[3]
    tx = np.clip(np.floor(u * 4.0).astype(np.int64), 0, 3)
    ty = np.clip(np.floor(v * 4.0).astype(np.int64), 0, 3)
    lightmap = texels()[ty, tx]
    if len(sys.argv) > 2 and sys.argv[2] == '--realtime':
        x, y = float(sys.argv[3]), float(sys.argv[4])
        decoded = (x * lightmap[..., 3:4] * lightmap[..., :3]) ** y
    else:
        decoded = 5.0 * lightmap[..., 3:4] * lightmap[..., :3]
    expected = np.where(inside[..., None], np.clip(ALBEDO * decoded, 0.0, 1.0) * 255.0, BACKGROUND)
    # Away from the plane's border and the texel seams (in plane units: one texel is 1 / (4 x 0.5) / 2 = 0.5).
    margin = 1.5 * pixel
    seam_x = np.abs(((px + 1.0) / 0.5) - np.round((px + 1.0) / 0.5)) * 0.5
    seam_y = np.abs(((py + 1.0) / 0.5) - np.round((py + 1.0) / 0.5)) * 0.5
    border = (np.abs(np.abs(px) - 1.0) < margin) | (np.abs(np.abs(py) - 1.0) < margin)
    plane = inside & ~border & (seam_x > margin) & (seam_y > margin)
    outside = ~inside & ~border
    plane_error = np.abs(image - expected)[plane]
    outside_error = np.abs(image - expected)[outside]
    print('plane pixels %d, max error %.1f, mean %.2f; background max error %.1f'
          % (plane_error.shape[0], plane_error.max(), plane_error.mean(), outside_error.max()))
    if plane_error.shape[0] < 1000 or plane_error.max() > 3.0 or outside_error.max() > 1.0:
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
