#!/usr/bin/env python3
"""Finds where the projector scene's wall lies inside the projector's frustum
and compares a capture with it.

usage: projector_scene_reference.py FRAME.png
The camera sits at the origin looking down +z (field of view 60, aspect of
the frame) and clears to (64, 64, 64). A wall, the unit cube scaled by
(10, 10, 0.02) at (0, 0, 6), is blue; its face towards the camera lies at
z = 5.99. The projector sits at PROJECTOR turned YAW degrees about y, with
field of view FOV, aspect ASPECT, planes NEAR and FAR; its frustum matrix is
P x Scale(1, 1, -1) x the projector's world-to-local matrix (P the OpenGL
perspective matrix). A wall point is inside when its clip coordinates
satisfy -w <= x, y, z <= w: there the capture must be red. Pixels whose
3 x 3 neighbourhood is not all inside or all outside (the edges) are not
compared. Prints the counts and exits 1 when a pixel differs by more than 8
levels in a channel."""
import sys

import numpy as np
from PIL import Image

PROJECTOR = np.array([0.4, -0.3, 1.0])
YAW, FOV, ASPECT, NEAR, FAR = 10.0, 30.0, 1.5, 0.5, 20.0
WALL_Z, WALL_HALF = 5.99, 5.0
RED, BLUE, GREY = np.array([255.0, 0, 0]), np.array([0, 0, 255.0]), np.array([64.0, 64, 64])


def frustum_matrix():
    a = np.radians(YAW)
    local_to_world = np.eye(4)
    local_to_world[:3, :3] = [[np.cos(a), 0, np.sin(a)], [0, 1, 0], [-np.sin(a), 0, np.cos(a)]]
    local_to_world[:3, 3] = PROJECTOR
    c = 1 / np.tan(np.radians(FOV) / 2)
    p = np.array([[c / ASPECT, 0, 0, 0], [0, c, 0, 0],
                  [0, 0, (NEAR + FAR) / (NEAR - FAR), 2 * NEAR * FAR / (NEAR - FAR)], [0, 0, -1, 0]])
    return p @ np.diag([1.0, 1.0, -1.0, 1.0]) @ np.linalg.inv(local_to_world)


def main():
    image = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(np.float64)
    h, w, _ = image.shape
    tan = np.tan(np.radians(30.0))
    ys, xs = np.mgrid[0:h, 0:w]
    ndc_x = (xs + 0.5) / w * 2.0 - 1.0
    ndc_y = 1.0 - (ys + 0.5) / h * 2.0
    rays = np.stack([ndc_x * tan * w / h, ndc_y * tan, np.ones_like(ndc_x)], axis=-1)
    points = rays * (WALL_Z / rays[..., 2])[..., None]
    on_wall = (np.abs(points[..., 0]) <= WALL_HALF) & (np.abs(points[..., 1]) <= WALL_HALF)
    clip = np.concatenate([points, np.ones((h, w, 1))], axis=-1) @ frustum_matrix().T
    wc = clip[..., 3:4]
    inside = on_wall & np.all((clip[..., :3] >= -wc) & (clip[..., :3] <= wc), axis=-1)
    expected = np.where(inside[..., None], RED, np.where(on_wall[..., None], BLUE, GREY))

    def settled(mask):
        padded = np.pad(mask, 1, mode='edge')
        return np.all([padded[1 + dy:1 + dy + h, 1 + dx:1 + dx + w] == mask
                       for dy in (-1, 0, 1) for dx in (-1, 0, 1)], axis=0)
    compared = settled(inside) & settled(on_wall)
    error = np.abs(image - expected).max(axis=-1)[compared]
    print('inside %d compared %d max %.1f' % (int(inside.sum()), int(compared.sum()), error.max()))
    return 0 if inside.sum() > 10000 and error.max() <= 8.0 else 1


if __name__ == '__main__':
    sys.exit(main())
