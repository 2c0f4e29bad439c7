#!/usr/bin/env python3
"""Reference rasteriser for the GL ES device's draw tests.

stdin (little-endian): int32 width, height; float32 clear rgba; float32 world[16]
and view-projection[16] (column-major, column vectors); int32 vertex count;
then per vertex float32 x, y, z, r, g, b, a (triangles of consecutive triples,
later ones over earlier ones, no blending, no depth test).
stdout: RGBA8 rows bottom first, then one byte per pixel that is 1 where the
pixel centre lies within one pixel of a triangle edge (the rasteriser's own
tie-breaking decides those pixels, so the test does not compare them).
"""
import struct
import sys

import numpy as np

data = sys.stdin.buffer.read()
width, height = struct.unpack_from("<2i", data, 0)
offset = 8
clear = np.array(struct.unpack_from("<4f", data, offset))
offset += 16
world = np.array(struct.unpack_from("<16f", data, offset)).reshape(4, 4).T
offset += 64
view_projection = np.array(struct.unpack_from("<16f", data, offset)).reshape(4, 4).T
offset += 64
(count,) = struct.unpack_from("<i", data, offset)
offset += 4
vertices = np.array(struct.unpack_from("<%df" % (count * 7), data, offset)).reshape(count, 7)

image = np.tile(clear, (height, width, 1))
near_edge = np.zeros((height, width), dtype=bool)
ys, xs = np.mgrid[0:height, 0:width]
px = xs + 0.5
py = ys + 0.5

matrix = view_projection @ world
for t in range(count // 3):
    tri = vertices[t * 3:t * 3 + 3]
    positions = np.c_[tri[:, 0:3], np.ones(3)] @ matrix.T
    ndc = positions[:, 0:2] / positions[:, 3:4]
    win = np.c_[(ndc[:, 0] + 1.0) * 0.5 * width, (ndc[:, 1] + 1.0) * 0.5 * height]
    (x0, y0), (x1, y1), (x2, y2) = win
    area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
    if area == 0:
        continue
    # Barycentric weights of every pixel centre.
    w0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / area
    w1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / area
    w2 = 1.0 - w0 - w1
    inside = (w0 >= 0) & (w1 >= 0) & (w2 >= 0)
    colour = w0[..., None] * tri[0, 3:7] + w1[..., None] * tri[1, 3:7] + w2[..., None] * tri[2, 3:7]
    image[inside] = colour[inside]
    # Distance in pixels from each edge line.
    for (ax, ay), (bx, by) in (((x0, y0), (x1, y1)), ((x1, y1), (x2, y2)), ((x2, y2), (x0, y0))):
        length = np.hypot(bx - ax, by - ay)
        distance = np.abs((bx - ax) * (ay - py) - (ax - px) * (by - ay)) / length
        lo_x, hi_x = min(ax, bx) - 1, max(ax, bx) + 1
        lo_y, hi_y = min(ay, by) - 1, max(ay, by) + 1
        near_edge |= (distance < 1.0) & (px >= lo_x) & (px <= hi_x) & (py >= lo_y) & (py <= hi_y)

rgba = np.clip(np.rint(image * 255.0), 0, 255).astype(np.uint8)
sys.stdout.buffer.write(rgba.tobytes())
sys.stdout.buffer.write(near_edge.astype(np.uint8).tobytes())
