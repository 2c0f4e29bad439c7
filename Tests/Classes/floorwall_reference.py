#!/usr/bin/env python3
"""The floor-and-wall realtime GI scene in numpy.

usage: floorwall_reference.py GI_FOLDER DUMP CAPTURE.png
DUMP: the player's irradiance atlas at frame 120 (16 x 16 RGB9e5 words, row
0 first), then the system's albedo as the meta pass rendered it (W x H x 4
bytes, the system's size from "rsc"). The albedo must show the materials: a
white floor on the left half, a red wall on the right, each clamped to 0.97. numpy solves the GI
kit stand-in's equations (those of standin_reference.py) to convergence from
that albedo, the directional light (its colour linearised after the
intensity, as the runtime sends it) and the flat sky (linearised), and the
floor's texels (the system's left half at the atlas's origin) must match
within 2 % of each texel's largest channel; the floor texels beside the wall
must be redder than green (the wall's bounce). The capture's floor pixels
must show the floor's albedo x (the light's gamma colour x n.l + the solved
irradiance, sampled bilinearly at the floor's place in the atlas and, the
player being in gamma colour space, raised to 1 / 2.2).
Prints what it found; exits 1 on a difference."""
import os
import struct
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Platform", "Enlighten"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Data", "GI"))
import gi_files  # noqa: E402
import standin_reference as kit  # noqa: E402

ATLAS = 16
SUN_DIRECTION = np.array([0.2, -1.0, -0.7])
SUN_INTENSITY = 0.3
SKY = np.array([0.15, 0.18, 0.22])
EYE = np.array([1.0, 2.0, 4.0])
LOOK = np.array([0.0, -1.4, -3.2])
FLOOR_ALBEDO = np.array([1.0, 1.0, 1.0])
WALL_ALBEDO = np.array([1.0, 0.0, 0.0])
MAX_OUTPUT = 0.97


def linear(c):
    c = np.asarray(c, dtype=np.float64)
    return np.where(c <= 0.04045, c / 12.92, np.where(c < 1, ((c + 0.055) / 1.055) ** 2.4,
                                                      np.where(c == 1, 1.0, c ** 2.2)))


def bilinear_clamp(image, u, v):
    h, w, _ = image.shape
    x = u * w - 0.5
    y = v * h - 0.5
    x0 = np.floor(x)
    y0 = np.floor(y)
    fx = (x - x0)[..., None]
    fy = (y - y0)[..., None]
    x0 = x0.astype(np.int64)
    y0 = y0.astype(np.int64)

    def at(i, j):
        return image[np.clip(j, 0, h - 1), np.clip(i, 0, w - 1)]
    return ((at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
            (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy)


def solve(folder, rhash, albedo_image):
    positions, normals, _ = kit.read_iws(kit.read(folder, rhash, "iws.neo"))
    caw = kit.read(folder, rhash, "caw")
    count = struct.unpack_from("<I", caw, 4)[0]
    texels = np.frombuffer(caw, dtype="<i4", count=count * 3, offset=12).reshape(count, 3)[:, 1:3]
    albedo = albedo_image[texels[:, 1], texels[:, 0], 0:3] / 255.0
    visibility = kit.read_vis(kit.read(folder, rhash, "vis"))
    w, h, F, T = kit.read_rsc(kit.read(folder, rhash, "rsc.neo"))

    d = SUN_DIRECTION / np.linalg.norm(SUN_DIRECTION)
    colour = linear(np.full(3, SUN_INTENSITY))
    D = np.maximum(0, -(normals @ d))[:, None] * colour[None, :]
    dirs, omega, radiance = kit.cube(8, linear(SKY))
    S = visibility[:, None] * ((np.maximum(0, normals @ dirs.T) * omega[None, :]) @ radiance)
    B = np.zeros_like(D)
    bounce = np.zeros_like(D)
    for _ in range(500):
        bounce = F @ B
        B = albedo * (D + S + bounce)
    return w, h, (T @ (bounce + S)).reshape(h, w, 3)


def main():
    folder, dump, capture = sys.argv[1:4]
    systems, _ = gi_files.read_manifest(folder)
    rhash = systems["floorwall"]["radiosity"]
    w, h, _, _ = kit.read_rsc(kit.read(folder, rhash, "rsc.neo"))
    raw = np.fromfile(dump, dtype=np.uint8)
    if raw.size != ATLAS * ATLAS * 4 + w * h * 4:
        print("dump holds %d bytes" % raw.size)
        return 1
    words = raw[:ATLAS * ATLAS * 4].view("<u4").astype(np.uint64)
    atlas = kit.rgb9e5(words).reshape(ATLAS, ATLAS, 3)
    albedo_image = raw[ATLAS * ATLAS * 4:].reshape(h, w, 4).astype(np.float64)
    failures = []

    floor_albedo = albedo_image[:, :w // 2, 0:3].reshape(-1, 3).mean(axis=0)
    wall_albedo = albedo_image[:, w // 2:, 0:3].reshape(-1, 3).mean(axis=0)
    print("meta pass albedo: floor %s wall %s" % (np.round(floor_albedo, 1), np.round(wall_albedo, 1)))
    # The meta pass stores each colour clamped to its maximum output 0.97,
    # the player being in gamma space, at every texel of both charts.
    stored = np.round(np.minimum(np.array([FLOOR_ALBEDO, WALL_ALBEDO]), MAX_OUTPUT) * 255)
    if ((albedo_image[:, :w // 2, 0:3] != stored[0]).any() or (albedo_image[:, w // 2:, 0:3] != stored[1]).any()):
        failures.append("the meta pass's albedo is not the floor's %s and the wall's %s at every texel" %
                        (stored[0], stored[1]))

    _, _, solved = solve(folder, rhash, albedo_image)
    floor_ref = solved[:, :w // 2]
    floor_got = atlas[:h, :w // 2]
    largest = np.abs(floor_ref).max(axis=2, keepdims=True)
    error = np.abs(floor_got - floor_ref)
    worst = (error / np.maximum(largest, 1e-6)).max()
    print("floor texels: worst %.2f %% of the texel, mean irradiance got %s numpy %s" %
          (100 * worst, np.round(floor_got.reshape(-1, 3).mean(axis=0), 4),
           np.round(floor_ref.reshape(-1, 3).mean(axis=0), 4)))
    if (error > 0.02 * largest + 1e-5).any():
        y, x, c = np.argwhere(error > 0.02 * largest + 1e-5)[0]
        failures.append("floor texel (%d, %d) channel %d: %g != %g" % (x, y, c, floor_got[y, x, c], floor_ref[y, x, c]))
    beside = floor_ref[:, 0]
    print("floor beside the wall (numpy): r/g %.3f" % (beside[:, 0].mean() / beside[:, 1].mean()))
    if not (floor_got[:, 0, 0].mean() > 1.1 * floor_got[:, 0, 1].mean()):
        failures.append("no red bounce on the floor beside the wall")

    # The capture: the floor's pixels, away from its edges.
    padded = np.zeros((ATLAS, ATLAS, 3))
    padded[:h, :w] = solved
    image = np.asarray(Image.open(capture).convert("RGB")).astype(np.float64)
    ih, iw, _ = image.shape
    forward = LOOK / np.linalg.norm(LOOK)
    right = np.cross(np.array([0.0, 1.0, 0.0]), forward)
    right /= np.linalg.norm(right)
    up = np.cross(forward, right)
    tan = np.tan(np.radians(30.0))
    ys, xs = np.mgrid[0:ih, 0:iw]
    ndc_x = (xs + 0.5) / iw * 2.0 - 1.0
    ndc_y = 1.0 - (ys + 0.5) / ih * 2.0
    rays = forward + (ndc_x * tan * iw / ih)[..., None] * right + (ndc_y * tan)[..., None] * up
    t = -EYE[1] / np.minimum(rays[..., 1], -1e-9)
    p = EYE + rays * t[..., None]
    inside = (rays[..., 1] < 0) & (p[..., 0] > 0.1) & (p[..., 0] < 1.9) & (p[..., 2] > 0.1) & (p[..., 2] < 1.9)
    s, tt = p[..., 2] / 2.0, p[..., 0] / 2.0
    irradiance = bilinear_clamp(padded, 0.5 * s, 0.5 * tt)
    d = SUN_DIRECTION / np.linalg.norm(SUN_DIRECTION)
    direct = SUN_INTENSITY * max(0.0, -d[1])
    expected = np.clip(FLOOR_ALBEDO * (direct + np.maximum(irradiance, 0) ** (1 / 2.2)), 0, 1) * 255.0
    pixel_error = np.abs(image - expected)[inside]
    print("floor pixels %d: max %.1f mean %.2f" % (pixel_error.shape[0], pixel_error.max(), pixel_error.mean()))
    if pixel_error.shape[0] < 5000 or pixel_error.max() > 8 or pixel_error.mean() > 2:
        failures.append("the floor's pixels differ from albedo x (direct + irradiance)")
    if failures:
        print("\n".join(failures))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
