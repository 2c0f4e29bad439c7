"""Independent geometry for the rich-text hit tests, with numpy.

Reads rows of 15 floats from the file named on the command line:
  m, a, b, c (the point and three corners of a parallelogram spanned at a),
  then p (a point for the segment a-b; it reuses m's slot in the next kind).
Prints per row: inside (0/1), the squared distance from m to segment a-b,
and for the segment a-b against the plane through c with normal m: hit
(0/1) and the intersection point.
"""
import sys

import numpy as np

rows = np.loadtxt(sys.argv[1], dtype=np.float64, ndmin=2)
m, a, b, c = rows[:, 0:3], rows[:, 3:6], rows[:, 6:9], rows[:, 9:12]

# Inside the parallelogram a, b, b + (c - b): solve m - a = s (b - a) + t (c - b)
# in the plane's own basis (least squares handles points off the plane).
out = []
for i in range(len(rows)):
    basis = np.stack([b[i] - a[i], c[i] - b[i]], axis=1)
    (s, t), *_ = np.linalg.lstsq(basis, m[i] - a[i], rcond=None)
    inside = 0.0 <= s <= 1.0 and 0.0 <= t <= 1.0

    # Squared distance to the segment: clamp the projection onto it.
    ab = b[i] - a[i]
    f = np.clip(np.dot(m[i] - a[i], ab) / np.dot(ab, ab), 0.0, 1.0)
    nearest = a[i] + f * ab
    d2 = float(np.sum((nearest - m[i]) ** 2))

    # Segment a-b against the plane through c with normal m.
    normal, origin = m[i], c[i]
    denom = np.dot(normal, ab)
    hit, point = 0, np.zeros(3)
    if denom != 0.0:
        s_hit = np.dot(normal, origin - a[i]) / denom
        if 0.0 <= s_hit <= 1.0:
            hit, point = 1, a[i] + s_hit * ab
    out.append("%d %.9g %d %.9g %.9g %.9g" % (inside, d2, hit, point[0], point[1], point[2]))
print("\n".join(out))
