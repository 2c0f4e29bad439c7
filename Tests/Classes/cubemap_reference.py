#!/usr/bin/env python3
"""Checks the six faces a camera rendered into a cubemap against numpy spheres.

usage: cubemap_reference.py FILE.raw
FILE.raw: "M 6\\n" then six faces (+x, -x, +y, -y, +z, -z) of M x M RGBA
bytes, each as the texture stores it (row 0 first, row 0 at t = 0). A texel
(s, t) of a face looks along the direction the OpenGL cube-map table gives
(major axis ma, then sc and tc: +x: -z, -y; -x: +z, -y; +y: +x, +z; -y: +x,
-z; +z: +x, -y; -z: -x, -y) from the camera at the origin. SPHERES (centre,
radius) are lit white by a white ambient light (at least 160 in every
channel), the rest is the camera's grey (64, 64, 64); texels within MARGIN
radians of a sphere's rim are not compared. Exits 1 on a difference."""
import sys

import numpy as np

SPHERES = [((0.0, 0.0, 4.0), 1.0), ((3.0, 1.2, 1.0), 0.8), ((-1.0, 3.0, 0.8), 0.7), ((1.5, -0.8, -3.0), 0.8)]
MARGIN = 0.04


def face_directions(face, m):
    t, s = np.mgrid[0:m, 0:m]
    sc = (s + 0.5) / m * 2.0 - 1.0
    tc = (t + 0.5) / m * 2.0 - 1.0
    one = np.ones_like(sc)
    # Solved from the table for the direction with major axis component +-1.
    d = [np.stack([one, -tc, -sc], -1), np.stack([-one, -tc, sc], -1), np.stack([sc, one, tc], -1),
         np.stack([sc, -one, -tc], -1), np.stack([sc, -tc, one], -1), np.stack([-sc, -tc, -one], -1)][face]
    return d / np.linalg.norm(d, axis=-1, keepdims=True)


def main():
    with open(sys.argv[1], 'rb') as f:
        m, faces = (int(v) for v in f.readline().split())
        data = np.frombuffer(f.read(), dtype=np.uint8).reshape(faces, m, m, 4).astype(np.float64)
    bad = 0
    for face in range(6):
        d = face_directions(face, m)
        inside = np.zeros((m, m), bool)
        unsure = np.zeros((m, m), bool)
        for centre, radius in SPHERES:
            c = np.array(centre)
            distance = np.linalg.norm(c)
            angle = np.arccos(np.clip(d @ (c / distance), -1.0, 1.0))
            rim = np.arcsin(radius / distance)
            inside |= angle < rim - MARGIN
            unsure |= np.abs(angle - rim) <= MARGIN
        rgb = data[face][..., :3]
        lit = (rgb >= 160.0).all(axis=-1)
        grey = (np.abs(rgb - 64.0) <= 2.0).all(axis=-1)
        wrong = ((inside & ~lit) | (~inside & ~unsure & ~grey))
        print('face %d: %d sphere texels, %d wrong' % (face, inside.sum(), wrong.sum()))
        bad += wrong.sum()
    return 0 if bad == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
