#!/usr/bin/env python3
"""Checks the light probe sphere scene's capture against numpy.

usage: light_probe_sphere_reference.py FRAME.png
The camera sits at the origin looking down +z (field of view 60, aspect of
the frame); a sphere of radius 1 at CENTRE with the diffuse colour ALBEDO is
lit by nothing but four light probes of one tetrahedron, whose harmonics
carry only their constant terms COLOURS (linear light). Its colour is then
ALBEDO times the probes' colours weighted by the barycentric coordinates of
the centre (numpy.linalg.solve on the corner offsets), turned from linear to
gamma by the sRGB curve (the project renders in gamma space), the same over
the whole sphere.
Every pixel whose ray passes the centre closer than 0.9 must match within 3
levels per channel. Prints the errors and exits 1 when the frame differs."""
import sys

import numpy as np
from PIL import Image

ALBEDO = np.array([0.8, 0.8, 0.8])
CENTRE = np.array([0.0, 0.0, 4.0])
PROBES = np.array([[-2.0, -2.0, 2.0], [3.0, -1.0, 3.0], [-1.0, 3.0, 3.0], [0.0, 0.0, 5.0]])
COLOURS = np.array([[0.9, 0.1, 0.1], [0.1, 0.8, 0.2], [0.1, 0.2, 0.9], [0.8, 0.5, 0.3]])

offsets = np.column_stack([PROBES[k] - PROBES[3] for k in range(3)])
w = np.linalg.solve(offsets, CENTRE - PROBES[3])
weights = np.array([w[0], w[1], w[2], 1.0 - w.sum()])
assert (weights > 0).all(), weights
linear = weights @ COLOURS
gamma = np.where(linear <= 0.0031308, 12.92 * linear, 1.055 * np.power(linear, 1 / 2.4) - 0.055)
expected = np.clip(ALBEDO * gamma, 0, 1) * 255

image = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(np.float64)
height, width = image.shape[:2]
tan_half = np.tan(np.radians(30.0))
ys, xs = np.mgrid[0:height, 0:width]
dx = ((xs + 0.5) / width * 2 - 1) * tan_half * width / height
dy = (1 - (ys + 0.5) / height * 2) * tan_half
directions = np.stack([dx, dy, np.ones_like(dx)], axis=-1)
directions /= np.linalg.norm(directions, axis=-1, keepdims=True)
# Distance of each ray from the centre.
along = directions @ CENTRE
miss = np.sqrt(np.maximum(CENTRE @ CENTRE - along * along, 0))
inside = miss < 0.9
error = np.abs(image[inside] - expected).max(axis=-1)
print("weights", weights, "expected", expected, "pixels", int(inside.sum()), "max error", error.max())
if inside.sum() < 1000 or error.max() > 3:
    centre = image[height // 2, width // 2]
    print("centre pixel", centre)
    sys.exit(1)
