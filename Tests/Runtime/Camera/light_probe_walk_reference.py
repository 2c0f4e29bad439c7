#!/usr/bin/env python3
"""Light probe walk cases with numpy's answers. Each case prints

  case NAME
  probes N  x y z ...
  rays M  x y z ...
  cells K  i0 i1 i2 i3 n0 n1 n2 n3 e00 e01 e02 e03 e10 ... e23 ...
  query x y z START
  expect CELL w0 w1 w2 w3 T      (T "nan" when the walk leaves t as it was)

Inner weights come from numpy.linalg.solve on the corner offsets, outer-cell
t from numpy.roots of the cell's polynomial, and outer positions are placed
on the moved hull triangle at chosen barycentric coordinates."""
import numpy as np

out = []


def emit(name, probes, rays, cells, query, start, expect):
    out.append("case " + name)
    out.append("probes %d  " % len(probes) + " ".join(repr(float(v)) for p in probes for v in p))
    out.append("rays %d  " % len(rays) + " ".join(repr(float(v)) for r in rays for v in r))
    words = []
    for indices, neighbors, matrix in cells:
        words += [str(int(i)) for i in indices] + [str(int(n)) for n in neighbors]
        words += [repr(float(v)) for v in np.asarray(matrix, dtype=np.float64).reshape(12)]
    out.append("cells %d  " % len(cells) + " ".join(words))
    out.append("query " + " ".join(repr(float(v)) for v in query) + " %d" % start)
    cell, weights, t = expect
    out.append("expect %d " % cell + " ".join(repr(float(w)) for w in weights) + " " + ("nan" if t is None else repr(float(t))))


def inner_matrix(p, indices):
    """The stored 3 x 4 matrix: the inverse of the corner offsets, column 3 unused."""
    m = np.column_stack([p[indices[k]] - p[indices[3]] for k in range(3)])
    return np.hstack([np.linalg.inv(m), np.zeros((3, 1))])


def inner_weights(p, indices, q):
    m = np.column_stack([p[indices[k]] - p[indices[3]] for k in range(3)])
    w = np.linalg.solve(m, q - p[indices[3]])
    return [w[0], w[1], w[2], 1.0 - w.sum()]


def offset_matrix():
    """w0 to w2 are the offset from the fourth corner itself."""
    return np.hstack([np.eye(3), np.zeros((3, 1))])


# Inside its start cell: stays, numpy's weights.
p = np.array([[0.0, 0.0, 0.0], [2.0, 0.1, 0.0], [0.3, 1.7, 0.2], [0.4, 0.5, 1.9]])
cell = (0, 1, 2, 3)
q = np.array([0.6, 0.5, 0.4])
emit("inside", p, [], [(cell, (0, 0, 0, 0), inner_matrix(p, cell))], q, 0, (0, inner_weights(p, cell, q), None))

# Two tetrahedra sharing the face of corners 0-2; a point on it stays where it starts.
p = np.array([[0.0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1], [0, 0, -1]])
a, b = (0, 1, 2, 3), (0, 1, 2, 4)
cells = [(a, (0, 0, 0, 1), inner_matrix(p, a)), (b, (1, 1, 1, 0), inner_matrix(p, b))]
q = np.array([0.25, 0.25, 0.0])
emit("shared face from the first", p, [], cells, q, 0, (0, inner_weights(p, a, q), None))
emit("shared face from the second", p, [], cells, q, 1, (1, inner_weights(p, b, q), None))
# From an out-of-range start the walk begins at cell 0.
emit("start out of range", p, [], cells, q, 7, (0, inner_weights(p, a, q), None))

# Equal smallest weights at corners 0 and 2: across the face opposite corner 2.
p = np.array([[5.0, 5, 5], [6, 5, 5], [5, 6, 5], [0, 0, 0], [-0.6, 0.2, -0.6]])
q = np.array([-0.5, 0.25, -0.5])
cells = [((0, 1, 2, 3), (2, 0, 1, 0), offset_matrix()),
         ((0, 1, 2, 4), (1, 1, 1, 1), offset_matrix()),
         ((0, 1, 2, 3), (2, 2, 2, 2), offset_matrix())]
d = q - p[4]
emit("equal smallest at corners 0 and 2", p, [], cells, q, 0, (1, [d[0], d[1], d[2], 1 - d.sum()], None))

# A swing between two cells stops back in the first, with its weights.
p = np.array([[5.0, 5, 5], [6, 5, 5], [5, 6, 5], [0, 0, 0], [-1.2, 0.4, 0.1]])
q = np.array([-1.0, 0.2, 0.2])
cells = [((0, 1, 2, 3), (1, 2, 2, 2), offset_matrix()),
         ((0, 1, 2, 4), (1, 0, 1, 1), offset_matrix()),
         ((0, 1, 2, 3), (2, 2, 2, 2), offset_matrix())]
d = q - p[3]
emit("swing between two cells", p, [], cells, q, 0, (0, [d[0], d[1], d[2], 1 - d.sum()], None))

# Three cells that send the point round in a circle: after three steps the
# walk ends with the neighbour chosen last and the weights of the last cell.
p = np.array([[5.0, 5, 5], [6, 5, 5], [5, 6, 5], [0, 0, 0], [0, -2, 0], [0, 0, -2]])
q = np.array([-1.0, 0.2, 0.2])
cells = [((0, 1, 2, 3), (1, 0, 0, 0), offset_matrix()),
         ((0, 1, 2, 4), (2, 1, 1, 1), offset_matrix()),
         ((0, 1, 2, 5), (0, 2, 2, 2), offset_matrix())]
d = q - p[5]
emit("out of steps", p, [], cells, q, 0, (0, [d[0], d[1], d[2], 1 - d.sum()], None))

# Outer cells over the hull triangle (0, 0, 0), (1, 0, 0), (0, 1, 0): the
# outer side is z < 0, where (Q2 - Q0) x (Q1 - Q0) points.
hull = np.array([[0.0, 0, 0], [1, 0, 0], [0, 1, 0]])
normal = np.cross(hull[2] - hull[0], hull[1] - hull[0])
p = np.vstack([hull, [[0.2, 0.2, 0.5]]])
q = np.array([0.25, 0.25, 0.25])
side = float(np.dot(q - hull[0], normal))
assert side < 0
inner = (0, 1, 2, 3)
rays = [[0, 0, -1]] * 3
emit("outer cell, inner side", p, rays, [((0, 1, 2, -1), (0, 0, 0, 0), np.zeros((3, 4)))], q, 0,
     (0, [0, 0, 0, -1], side))
emit("outer cell, inner side, then its inner cell", p, rays,
     [((0, 1, 2, -1), (0, 0, 0, 1), np.zeros((3, 4))), (inner, (0, 0, 0, 0), inner_matrix(p, inner))], q, 0,
     (1, inner_weights(p, inner, q), side))


def chosen_root(coefficients, cubic):
    roots = np.roots(coefficients)
    real = sorted(r.real for r in roots if abs(r.imag) < 1e-9)
    if not cubic:
        return real
    non_negative = [r for r in real if r >= 0]
    return non_negative[0] if non_negative else real[-1]


def outer_case(name, marker, a, b, c, t):
    barycentric = np.array([0.2, 0.3, 0.5])
    direction = -1.0 if t >= 0 else 1.0
    rays = np.array([[0.1, 0.0, direction], [0.0, -0.1, direction], [0.05, 0.05, direction]])
    moved = hull + t * rays
    q = barycentric @ moved
    assert np.dot(q - hull[0], normal) >= 0
    # Check the placement: numpy's solve of the moved triangle gives the chosen weights.
    m = np.column_stack([moved[0] - moved[2], moved[1] - moved[2], np.cross(moved[1] - moved[0], moved[2] - moved[0])])
    w = np.linalg.solve(m, q - moved[2])
    assert np.allclose([w[0], w[1], 1 - w[0] - w[1], w[2]], [0.2, 0.3, 0.5, 0])
    matrix = np.zeros((3, 4))
    matrix[:, 3] = [a, b, c]
    emit(name, hull, rays, [((0, 1, 2, marker), (0, 0, 0, 0), matrix)], q, 0, (0, list(barycentric) + [0], t))


# Cubic cells: of three real roots the smallest >= 0, else the largest; one
# real root; a triple root.
for name, roots in [("cubic, two roots >= 0", [-1.0, 0.5, 2.0]), ("cubic, no root >= 0", [-3.0, -2.0, -1.0]),
                    ("cubic, roots 0.75 1.5 3", [0.75, 1.5, 3.0])]:
    _, a, b, c = np.poly(roots)
    outer_case(name, -1, a, b, c, chosen_root([1, a, b, c], True))
outer_case("cubic t^3 + 8", -1, 0, 0, 8, chosen_root([1, 0, 0, 8], True))
outer_case("cubic t^3 - 2t^2 + 3t - 1", -1, -2, 3, -1, chosen_root([1, -2, 3, -1], True))
outer_case("cubic triple root 0", -1, 0, 0, 0, 0.0)

# Quadratic cells: near-zero a and b give 0; a near-zero a a line; otherwise
# the root (sqrt(b^2 - 4ac) - b) / 2a, which numpy also finds.
outer_case("quadratic, a and b near 0", -2, 1e-6, 1e-6, 5.0, 0.0)
outer_case("quadratic, a near 0", -3, 5e-6, 2.0, -1.0, 0.5)
roots = chosen_root([1.0, -3.0, 2.0], False)
assert any(abs(r - 2.0) < 1e-12 for r in roots)
outer_case("quadratic, two roots", -2, 1.0, -3.0, 2.0, 2.0)
outer_case("quadratic, no real root", -2, 1.0, 0.0, 2.0, 0.0)

print("\n".join(out))
