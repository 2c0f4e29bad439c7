# Reference for the avatar stage tests, written from the stages' formulas
# with numpy 4x4 matrices and SciPy rotations (unit scales, so a transform's
# composition is its matrix product). Reads one command per line on stdin:
#   dx D(7) FL(7) FR(7) VL(7) VR(7) pivot(3) pivotWeight factor gravity dt
#      first X(7) humanScale
#     -> corrected delta translation (3), pivot weight, pivot (3), candidate
#        body translation (3) and rotation (4);
#   foot F(7) G(7) X(7) C(7) dt releaseT releaseQ side
#     -> the held foot's translation (3) and rotation (4), moved towards the
#        goal shifted sideways, then the goal translation it gives (3).
# A transform of 7 numbers is translation x y z, then quaternion x y z w.
import sys

import numpy as np
from scipy.spatial.transform import Rotation as R


def matrix(f):
    m = np.eye(4)
    m[:3, :3] = R.from_quat(f[3:7]).as_matrix()
    m[:3, 3] = f[0:3]
    return m


def angles(q):
    w = q[3] if abs(q[3]) >= 1e-6 else 1e-6
    return 2.0 * np.arctan(np.asarray(q[:3]) / w)


def angles_to_quat(a):
    half = np.clip(0.5 * np.remainder(np.asarray(a) + np.pi, 2.0 * np.pi) - 0.5 * np.pi, -0.5 * np.pi, 0.5 * np.pi)
    q = np.append(np.tan(half), 1.0)
    return q / np.linalg.norm(q)


def pace(v, still, fast):
    return 0.0 if v <= still else (2.0 * v if v > fast else v)


def out(*values):
    print(" ".join("%.9g" % v for v in np.concatenate([np.atleast_1d(v) for v in values])))


def dx(f):
    d, fl, fr, vl, vr = (f[7 * i:7 * i + 7] for i in range(5))
    pivot, weight, factor, gravity, dt, first = f[35:38], f[38], f[39], f[40], f[41], f[42]
    x, scale = f[43:50], f[50]
    dt_ = np.array(d[0:3])
    if not first:
        point = lambda foot, v: (matrix(d) @ matrix(foot) @ np.linalg.inv(matrix(v)))[:3, 3]
        pl, pr = point(fl, vl), point(fr, vr)
        drift = np.asarray(pivot) - (pl + (pr - pl) * weight)
        drift = np.array([drift[0] * factor * gravity, 0.0, drift[2] * factor * gravity])
        dt_ = dt_ + R.from_quat(d[3:7]).apply(drift)
    left = np.linalg.norm(vl[0:3]) / dt if dt != 0 else 0.0
    right = np.linalg.norm(vr[0:3]) / dt if dt != 0 else 0.0
    w = np.clip(left / (left + right), 0.0, 1.0) - 0.5 if left + right > 0 else 0.0
    weight = w * gravity + 0.5
    new_pivot = np.asarray(fl[0:3]) + (np.asarray(fr[0:3]) - np.asarray(fl[0:3])) * weight
    xq = R.from_quat(x[3:7])
    candidate_t = np.asarray(x[0:3]) + xq.apply(dt_ * scale)
    candidate_q = (xq * R.from_quat(d[3:7])).as_quat()
    out(dt_, weight, new_pivot, candidate_t, candidate_q)


def foot(f):
    F, G, X, C = (f[7 * i:7 * i + 7] for i in range(4))
    dt, release_t, release_q, side = f[28:32]
    fq, xq = R.from_quat(F[3:7]), R.from_quat(X[3:7])
    shift = R.from_quat(G[3:7]).apply([0.0, 0.0, side])
    G = np.concatenate([np.asarray(G[0:3]) + np.array([shift[0], 0.0, shift[2]]), G[3:7]])
    turn = angles((xq.inv() * R.from_quat(C[3:7])).as_quat())
    c = fq.inv().apply(np.asarray(G[0:3]) - np.asarray(F[0:3]))
    need = np.linalg.norm(c) / dt
    if need > 0:
        v = pace(np.linalg.norm(xq.inv().apply(np.asarray(C[0:3]) - np.asarray(X[0:3]))) / dt + release_t, 0.1, 1.0)
        c = c * min(v, need) / need
    g = angles((fq.inv() * R.from_quat(G[3:7])).as_quat())
    need = np.linalg.norm(g) / dt
    if need > 0:
        o = pace(np.linalg.norm(turn) / dt + release_q, 0.17453292, 1.7453293)
        g = g * min(o, need) / need
    t = np.asarray(F[0:3]) + fq.apply(c)
    q = fq * R.from_quat(angles_to_quat(g))
    out(t, q.as_quat(), t)


for line in sys.stdin.read().splitlines():
    words = line.split()
    if not words:
        continue
    values = [float(v) for v in words[1:]]
    {"dx": dx, "foot": foot}[words[0]](values)
