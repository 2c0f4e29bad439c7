#!/usr/bin/env python3
"""The sky sphere from its description, in float32 numpy: the octahedron, three
passes splitting every triangle in four at normalised edge midpoints, then
horizon passes (thresholds 0.5 and 0.25) splitting every triangle that stays
within the threshold in height into three around its flattest edge. Prints
the triangle counts after the uniform passes and after each horizon pass,
then every vertex of the final sphere, one per line."""
import numpy as np

f32 = np.float32


def mid(x, y):
    m = (x + y) * f32(0.5)
    return (m / np.sqrt(np.dot(m, m))).astype(f32)


def v(*c):
    return np.array(c, dtype=f32)


top, bottom = v(0, 1, 0), v(0, -1, 0)
px, nx, pz, nz = v(1, 0, 0), v(-1, 0, 0), v(0, 0, 1), v(0, 0, -1)
tris = [(top, nz, px), (top, px, pz), (top, pz, nx), (top, nx, nz),
        (bottom, px, nz), (bottom, pz, px), (bottom, nx, pz), (bottom, nz, nx)]
for _ in range(3):
    out = []
    for a, b, c in tris:
        ab, bc, ac = mid(a, b), mid(b, c), mid(a, c)
        out += [(a, ab, ac), (ab, b, bc), (bc, ac, ab), (c, ac, bc)]
    tris = out
counts = [len(tris)]
for threshold in (0.5, 0.25):
    out = []
    for a, b, c in tris:
        if max(abs(a[1]), abs(b[1]), abs(c[1])) > threshold:
            out.append((a, b, c))
            continue
        dab, dbc, dca = abs(a[1] - b[1]), abs(b[1] - c[1]), abs(c[1] - a[1])
        if dab < dbc and dab < dca:
            s, q, r = c, a, b
        elif dbc < dab and dbc < dca:
            s, q, r = a, b, c
        else:
            s, q, r = b, c, a
        m1, m2 = mid(s, q), mid(s, r)
        out.append((s, m1, m2))
        if np.linalg.norm(m2 - q) > np.linalg.norm(m1 - r):
            out += [(m1, q, r), (m2, m1, r)]
        else:
            out += [(m2, m1, q), (m2, q, r)]
    tris = out
    counts.append(len(tris))
print(*counts)
for t in tris:
    for p in t:
        print("%.9g %.9g %.9g" % tuple(p))
