#!/usr/bin/env python3
"""Reference for the blit of a render target onto a larger screen: each
screen pixel samples the source at its centre with bilinear filtering and
clamped edges (GL's rule: texel coordinate = u * size - 0.5), alpha 1.

stdin (little-endian): int32 source width, source height, screen width,
screen height; then the source's RGBA8 rows, bottom first.
stdout: the screen's RGBA8 rows, bottom first.
"""
import struct
import sys

import numpy as np

data = sys.stdin.buffer.read()
sw, sh, dw, dh = struct.unpack_from("<4i", data, 0)
source = np.frombuffer(data, np.uint8, sw * sh * 4, 16).reshape(sh, sw, 4).astype(np.float32)


def taps(screen, size):
    s = (np.arange(screen, dtype=np.float64) + 0.5) * size / screen - 0.5
    first = np.floor(s).astype(np.int64)
    weight = (s - first).astype(np.float32)
    return np.clip(first, 0, size - 1), np.clip(first + 1, 0, size - 1), weight


x0, x1, fx = taps(dw, sw)
y0, y1, fy = taps(dh, sh)
rows = source[:, x0] * (1 - fx)[None, :, None] + source[:, x1] * fx[None, :, None]
screen = rows[y0] * (1 - fy)[:, None, None] + rows[y1] * fy[:, None, None]
screen = np.rint(screen)
screen[..., 3] = 255
sys.stdout.buffer.write(screen.astype(np.uint8).tobytes())
