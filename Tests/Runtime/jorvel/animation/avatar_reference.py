# Reference for the avatar stage tests, written from the stages' formulas
# with numpy and SciPy rotations. Reads one command per line on stdin:
#   dx D FL FR VL VR pivot(3) pivotWeight factor gravity dt first X humanScale
#     -> corrected delta translation (3), pivot weight, pivot (3), candidate
#        body translation (3), rotation (4) and scale (3);
#   foot F G X C dt releaseT releaseQ side
#     -> the held foot's translation (3) and rotation (4), moved towards the
#        goal shifted sideways, then the goal translation it gives (3).
# A transform is 10 numbers: translation x y z, quaternion x y z w, scale x y z.
import sys

import numpy as np
from scipy.spatial.transform import Rotation as R


def transforms(f, count):
    return [(np.asarray(f[10 * i:10 * i + 3]), R.from_quat(f[10 * i + 3:10 * i + 7]), np.asarray(f[10 * i + 7:10 * i + 10]))
            for i in range(count)]


def angles(q):
    w = q[3] if abs(q[3]) >= 1e-6 else 1e-6
    return 2.0 * np.arctan(np.asarray(q[:3]) / w)


def angles_to_quat(a):
    half = np.clip(0.5 * np.remainder(np.asarray(a) + np.pi, 2.0 * np.pi) - 0.5 * np.pi, -0.5 * np.pi, 0.5 * np.pi)
    q = np.append(np.tan(half), 1.0)
    return q / np.linalg.norm(q)


def pace(v, still, fast):
    # The bounds as the engine's floats, so a speed printed at a bound counts as at it.
    still, fast = float(np.float32(still)), float(np.float32(fast))
    return 0.0 if v <= still else (2.0 * v if v > fast else v)


def out(*values):
    print(" ".join("%.9g" % v for v in np.concatenate([np.atleast_1d(v) for v in values])))


def dx(f):
    d, fl, fr, vl, vr = transforms(f, 5)
    pivot, weight, factor, gravity, dt, first = f[50:53], f[53], f[54], f[55], f[56], f[57]
    x = transforms(f[58:68], 1)[0]
    scale = f[68]
    delta = d[0].copy()
    if not first:
        # D's translation, then the foot, then the inverse of its velocity
        # (lanes of a vanishing foot scale give nothing).
        def point(foot, v):
            u = v[1].inv().apply(-v[0])
            u[np.abs(foot[2] * d[2]) < 1e-9] = 0.0
            return d[0] + d[1].apply(foot[0] * d[2]) + (d[1] * foot[1]).apply(u)
        pl, pr = point(fl, vl), point(fr, vr)
        drift = np.asarray(pivot) - (pl + (pr - pl) * weight)
        drift = np.array([drift[0] * factor * gravity, 0.0, drift[2] * factor * gravity])
        delta = delta + d[1].apply(drift * d[2])
    left = np.linalg.norm(vl[0]) / dt if dt != 0 else 0.0
    right = np.linalg.norm(vr[0]) / dt if dt != 0 else 0.0
    w = np.clip(left / (left + right), 0.0, 1.0) - 0.5 if left + right > 0 else 0.0
    weight = w * gravity + 0.5
    new_pivot = fl[0] + (fr[0] - fl[0]) * weight
    candidate_t = x[0] + x[1].apply(delta * scale * x[2])
    candidate_q = (x[1] * d[1]).as_quat()
    out(delta, weight, new_pivot, candidate_t, candidate_q, x[2] * d[2])


def foot(f):
    (ft, fq, fs), (gt, gq, _), (xt, xq, xs), (ct, cq, _) = transforms(f, 4)
    dt, release_t, release_q, side = f[40:44]
    shift = gq.apply([0.0, 0.0, side])
    gt = gt + xs * np.array([shift[0], 0.0, shift[2]])
    turn = angles((xq.inv() * cq).as_quat())
    c = fq.inv().apply(gt - ft)
    need = np.linalg.norm(c) / dt
    if need > 0:
        v = pace(np.linalg.norm(xq.inv().apply(ct - xt)) / dt + release_t, 0.1, 1.0)
        c = c * min(v, need) / need
    g = angles((fq.inv() * gq).as_quat())
    need = np.linalg.norm(g) / dt
    if need > 0:
        o = pace(np.linalg.norm(turn) / dt + release_q, 0.17453292, 1.7453293)
        g = g * min(o, need) / need
    t = ft + fq.apply(c * fs)
    q = fq * R.from_quat(angles_to_quat(g))
    out(t, q.as_quat(), t)


for line in sys.stdin.read().splitlines():
    words = line.split()
    if not words:
        continue
    values = [float(v) for v in words[1:]]
    {"dx": dx, "foot": foot}[words[0]](values)
