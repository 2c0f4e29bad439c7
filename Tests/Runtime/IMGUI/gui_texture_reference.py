"""The vertices and indices of a GUI texture draw, from the drawing rule
written with numpy: the rectangle's corners rounded to whole pixels, a
nine-slice grid of 4 x 4 vertices whose inner lines are the borders (rounded
again) and whose texture coordinates move in by border x texel size x scale.
Arguments: x y w h texel_x texel_y data_w data_h src_x src_y src_w src_h
left right top bottom scale. Prints one "x y u v" line per vertex, then the
indices on one line."""
import sys
import numpy as np

a = [float(v) for v in sys.argv[1:]]
x, y, w, h, tx, ty, dw, dh, sx, sy, sw, sh, left, right, top, bottom, scale = a
rnd = lambda v: np.floor(np.float32(v) + np.float32(0.5))
x0, y0, x1, y1 = rnd(x), rnd(y), rnd(x + w), rnd(y + h)
u = np.float32(tx) * np.float32(dw) * np.array([sx, sx + sw], dtype=np.float32)
v = np.float32(ty) * np.float32(dh) * np.array([sy, sy + sh], dtype=np.float32)
if left == right == top == bottom == 0:
    xs, ys, us, vs = [x0, x1], [y1, y0], u, v
    columns = 2
    quads = [0]
else:
    xs = [x0, rnd(x0 + left), rnd(x1 - right), x1]
    ys = [y1, rnd(y1 - bottom), rnd(y0 + top), y0]
    us = [u[0], u[0] + left * tx * scale, u[1] - right * tx * scale, u[1]]
    vs = [v[0], v[0] + bottom * ty * scale, v[1] - top * ty * scale, v[1]]
    columns = 4
    quads = [r * 4 + c for r in range(3) for c in range(3)]
for r in range(columns):
    for c in range(columns):
        print(f"{xs[c]:.6f} {ys[r]:.6f} {us[c]:.6f} {vs[r]:.6f}")
if columns == 2:
    print("0 2 1 1 2 3")
else:
    print(" ".join(str(i) for q in quads for i in (q, q + 4, q + 1, q + 1, q + 4, q + 5)))
