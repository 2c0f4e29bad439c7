#!/usr/bin/env python3
# Draws with PIL what the engine's splash shows at a given frame on the
# folder built with it (the engine logo alone, no listed logos) and compares
# it with the frame the player read back from the GL ES device.
#   splash_reference.py FOLDER WIDTH HEIGHT FRAME
# FOLDER holds frame.rgba (RGBA rows, bottom row first), logo.rgba (the
# logo's texels, bottom row first) and splash-start (the display-link frame
# at which the splash was first seen running).
import math
import os
import sys

import numpy as np
from PIL import Image

BACKGROUND = (35, 31, 32)
LOGO_SIZE = 128
FRAME_RATE = 60.0
LOGO_ZOOM = 0.6       # the default animation's logo zoom speed
LOGO_STEP = 2.0       # the engine logo alone: one step of 2 s
FADE_IN = 0.8


def logo_quad(width, height, now, start):
    n = min(width, height)
    ax, ay, aw, ah = (width - n) / 4, (height - n) / 4, (width + n) / 2, (height + n) / 2
    k = 0.21 * n
    rx, ry, rw, rh = ax, ay + ah / 2 - k / 2, aw, k
    z = 1.0 / ((now - start) * LOGO_ZOOM * 0.05 + 1.0)
    bw, bh = z * rw, z * rh
    bx, by = rx + (rw - bw) / 2, ry + (rh - bh) / 2
    aspect = 1.0
    qw, qh = (bh * aspect, bh) if bh * aspect < bw else (bw, bw / aspect)
    alpha = min(max(min(start + LOGO_STEP - now, now - start) / FADE_IN, 0.0), 1.0)
    return bx + (bw - qw) / 2, by + (bh - qh) / 2, qw, qh, alpha


def reference(width, height, logo, quad):
    qx, qy, qw, qh, alpha = quad
    out = np.empty((height, width, 3), np.float64)
    out[:, :] = BACKGROUND
    x0, x1 = math.floor(qx), math.ceil(qx + qw)
    y0, y1 = math.floor(qy), math.ceil(qy + qh)
    pad = 2
    scale_x, scale_y = LOGO_SIZE / qw, LOGO_SIZE / qh
    box = (pad + (x0 - qx) * scale_x, pad + (y0 - qy) * scale_y, pad + (x1 - qx) * scale_x, pad + (y1 - qy) * scale_y)
    channels = []
    for c in range(4):
        plane = np.zeros((LOGO_SIZE + 2 * pad, LOGO_SIZE + 2 * pad), np.float32)
        plane[pad:-pad, pad:-pad] = logo[:, :, c]
        image = Image.fromarray(plane, mode="F").resize((x1 - x0, y1 - y0), Image.BILINEAR, box=box)
        channels.append(np.asarray(image, np.float64))
    a = channels[3] / 255.0 * alpha
    # Pixel centres outside the quad are not drawn.
    xs = np.arange(x0, x1) + 0.5
    ys = np.arange(y0, y1) + 0.5
    inside = ((ys[:, None] >= qy) & (ys[:, None] < qy + qh)) & ((xs[None, :] >= qx) & (xs[None, :] < qx + qw))
    a = np.where(inside, a, 0.0)
    region = out[y0:y1, x0:x1]
    for c in range(3):
        region[:, :, c] = channels[c] * a + region[:, :, c] * (1 - a)
    return out


def main():
    folder, width, height, frame = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    with open(os.path.join(folder, "frame.rgba"), "rb") as f:
        got = np.frombuffer(f.read(), np.uint8).reshape(height, width, 4)[:, :, :3].astype(np.float64)
    with open(os.path.join(folder, "logo.rgba"), "rb") as f:
        logo = np.frombuffer(f.read(), np.uint8).reshape(LOGO_SIZE, LOGO_SIZE, 4).astype(np.float32)
    with open(os.path.join(folder, "splash-start")) as f:
        seen = int(f.read())
    # The splash began during the frame before the one that first saw it.
    start = (seen - 1) / FRAME_RATE
    quad = logo_quad(width, height, frame / FRAME_RATE, start)
    want = reference(width, height, logo, quad)
    diff = np.abs(got - want).max(axis=2)
    mean = float(diff.mean())
    bad = int((diff > 24).sum())
    logo_pixels = quad[2] * quad[3]
    print("quad (%.2f, %.2f, %.2f, %.2f) alpha %.3f; mean difference %.3f, %d pixels off by more than 24, max %d"
          % (quad[0], quad[1], quad[2], quad[3], quad[4], mean, bad, int(diff.max())))
    # The corners are the background exactly; the logo's face edges may
    # differ by a filtering step.
    corners = [got[0, 0], got[0, width - 1], got[height - 1, 0], got[height - 1, width - 1]]
    if any(tuple(int(v) for v in c) != BACKGROUND for c in corners):
        print("corners differ from the background: %r" % (corners,))
        return 1
    if mean > 0.5 or bad > 0.01 * logo_pixels:
        print("no match")
        return 1
    print("match")
    return 0


if __name__ == "__main__":
    sys.exit(main())
