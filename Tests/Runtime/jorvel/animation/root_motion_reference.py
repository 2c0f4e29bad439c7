# Reference for the clip-muscle and root-motion tests, written from the
# operations' definitions in float64 with SciPy rotations. Reads one JSON
# request on stdin and prints "name value..." lines.
#   {"cmd": "pow", "x": [t3, q4], "n": N}          -> x composed n times
#   {"cmd": "goals", "root": [t3, q4, s3], "goals": [[t3, q4, s3] x4]}
#                                                   -> root ∘ goal, scaled
#   {"cmd": "root", ...}                            -> a root-motion evaluation
import json
import math
import sys

import numpy as np
from scipy.spatial.transform import Rotation as R

UP = np.array([0.0, 1.0, 0.0])


class X:
    def __init__(self, t=(0, 0, 0), r=None, s=(1, 1, 1)):
        self.t = np.array(t, dtype=np.float64)
        self.r = R.identity() if r is None else r
        self.s = np.array(s, dtype=np.float64)

    def copy(self):
        return X(self.t.copy(), R.from_quat(self.r.as_quat()), self.s.copy())


def from_list(v):
    return X(v[0:3], R.from_quat(v[3:7]), v[7:10] if len(v) >= 10 else (1, 1, 1))


def compose(a, b):
    # a ∘ b with a's scale on b's translation.
    return X(a.t + a.r.apply(a.s * b.t), a.r * b.r, a.s * b.s)


def safe_rcp(v):
    return np.array([0.0 if abs(c) < 1e-9 else 1.0 / c for c in v])


def inv_compose(a, b):
    return X(a.r.inv().apply(b.t - a.t) * safe_rcp(a.s), a.r.inv() * b.r, b.s * safe_rcp(a.s))


def inverse(a):
    return X(a.r.inv().apply(-a.t), a.r.inv())


def share(x, w):
    # The definition's weight: vector part scaled by w, then normalised.
    q = x.r.as_quat()
    return X(w * x.t, R.from_quat([w * q[0], w * q[1], w * q[2], q[3]]))


def mirror(x):
    q = x.r.as_quat()
    return X([-x.t[0], x.t[1], x.t[2]], R.from_quat([q[0], -q[1], -q[2], q[3]]), x.s)


def mirror_foot(x):
    m = mirror(x)
    m.r = m.r * R.from_quat([0, 1, 0, 0])
    return m


def power(x, n):
    out = X()
    for _ in range(max(n, 0)):
        out = compose(X(x.t, x.r), out)
    return X(out.t, out.r)


def cycle(x, start, stop, n, direction):
    if n == 0:
        return x.copy()
    a, b = (start, stop)
    if (n < 0) != (direction < 0):
        a, b = b, a
    d = compose(b, inverse(a))
    p = power(d, abs(int(n)))
    return X(p.t + p.r.apply(x.t), p.r * x.r, x.s)


def heading(r):
    u = r.apply(UP)
    axis = np.cross(u, UP)
    if np.linalg.norm(axis) < 1e-12:
        # Upright: all of r turns about y; upside down: no heading.
        return R.from_rotvec([0, r.as_rotvec()[1], 0]) if u[1] > 0 else R.identity()
    angle = math.acos(max(-1.0, min(1.0, np.dot(u, UP) / np.linalg.norm(u))))
    p = R.from_rotvec(axis / np.linalg.norm(axis) * angle) * r
    return R.from_rotvec([0, p.as_rotvec()[1], 0])


def heading_offset(degrees):
    f32 = np.float32
    f = f32(degrees) * f32(0.017453292)
    a = f32(abs(f)) + f32(3.1415927)
    w = f32(math.copysign(1.0, f)) * (a - f32(6.2831855) * f32(math.trunc(float(a / f32(6.2831855)))) - f32(3.1415927))
    h = min(max(float(w) * 0.5, -1.5707954), 1.5707954)
    return R.from_rotvec([0, 2 * h, 0])


def clip_time(t, offset, loop, speed, negative):
    if loop:
        cyc = math.trunc(t + offset)
        nt = (t + offset) - cyc
        if negative:
            nt += 1
    else:
        nt, cyc = min(max(t, 0.0), 1.0), 0
    if math.copysign(1.0, speed) < 0:
        nt = 1 - nt
    return nt, cyc


def out_x(name, x):
    q = x.r.as_quat()
    print(name, *("%.9g" % v for v in list(x.t) + list(q) + list(x.s)))


def root_motion(req):
    c, i, human = req["constant"], req["input"], req["isHuman"]
    curves = {int(k): v for k, v in req["curves"].items()}

    def read(slot, which):
        # which: 0 start, 1 stop, 2 previous, 3 current.
        def val(s, d):
            return curves[s][which] if s in curves else d
        t = [val(slot + k, 0.0) for k in range(3)]
        q = [val(slot + 3, 0.0), val(slot + 4, 0.0), val(slot + 5, 0.0), val(slot + 6, 1.0)]
        return X(t, R.from_quat(q))

    has_motion = any(s in curves for s in range(0, 7))
    has_root = any(s in curves for s in range(7, 14)) or human
    if not has_motion and not has_root:
        print("cleared")
        return
    offset = c["cycleOffset"] + i["cycleOffset"]
    neg = i["time"] < 0
    tc, cc = clip_time(i["time"], offset, c["loopTime"], i["speed"], neg)
    tp, cp = clip_time(i["previousTime"], offset, c["loopTime"], i["speed"], neg)
    mirrored = c["mirror"] != i["mirror"]
    bc, bp = read(7, 3), read(7, 2)
    flc, frc, flp, frp = read(14, 3), read(21, 3), read(14, 2), read(21, 2)
    gl, gr = from_list(c["loopGoalL"]), from_list(c["loopGoalR"])
    body_start, body_stop = from_list(c["bodyStart"]), from_list(c["bodyStop"])
    lfs, rfs = from_list(c["leftFootStart"]), from_list(c["rightFootStart"])
    pivot = 0.0
    if has_motion:
        S, E, C, P = read(0, 0), read(0, 1), read(0, 3), read(0, 2)
    else:
        S, E, C, P = read(7, 0), read(7, 1), bc.copy(), bp.copy()
        for x in (S, E, C, P):
            x.r = heading(x.r)
        if human and c["heightFromLowestFoot"]:
            S.t[1] = min(S.t[1], compose(body_start, lfs).t[1], compose(body_start, rfs).t[1])
            E.t[1] = min(E.t[1], compose(compose(body_stop, lfs), inverse(gl)).t[1],
                         compose(compose(body_stop, rfs), inverse(gr)).t[1])
            C.t[1] = min(C.t[1], compose(bc, flc).t[1], compose(bc, frc).t[1])
            P.t[1] = min(P.t[1], compose(bp, flp).t[1], compose(bp, frp).t[1])
        T = np.array([0.0, c["level"], 0.0])
        Q = heading_offset(c["orientationOffsetY"])
        if c["alignStartPositionY"]:
            T[1] = c["level"] - S.t[1]
        if c["alignStartPositionXZ"]:
            T[0], T[2] = -S.t[0], -S.t[2]
        if c["alignStartOrientation"]:
            Q = Q * S.r.inv()
        S.t = S.t + T
        S.r = Q * S.r
        for x in (E, C, P):
            x.t = x.t + T
            x.r = Q * x.r
            if c["bakeRootOrientation"]:
                x.r = S.r
            if c["bakeRootPositionY"]:
                x.t[1] = S.t[1]
            if c["bakeRootPositionXZ"]:
                x.t[0], x.t[2] = S.t[0], S.t[2]
        pivot = 0.0 if c["bakeRootPositionXZ"] else 1.0
    rc, rp = inv_compose(C, bc), inv_compose(P, bp)
    if c["loopTime"] and c["loopBlend"]:
        k = inv_compose(inv_compose(E, body_stop), inv_compose(S, body_start))
        rc, rp = compose(rc, share(k, tc)), compose(rp, share(k, tp))
        if human:
            flc, frc = compose(flc, share(gl, tc)), compose(frc, share(gr, tc))
            flp, frp = compose(flp, share(gl, tp)), compose(frp, share(gr, tp))
    if human:
        flc, frc, flp, frp = compose(rc, flc), compose(rc, frc), compose(rp, flp), compose(rp, frp)
    if c["loopTime"]:
        d = inv_compose(P, cycle(C, S, E, math.trunc(cc - cp), i["speed"]))
    elif i["previousTime"] == i["time"]:
        d = X()
    else:
        d = inv_compose(P, C)
        d.s = np.ones(3)
    if has_root and not has_motion:
        if c["bakeRootPositionY"]:
            d.t[1] = 0
        if c["bakeRootPositionXZ"]:
            d.t[0] = d.t[2] = 0
        # Only the turn about y stays (the swing-twist split's twist).
        q = d.r.as_quat()
        if q[3] < 0:
            q = -q
        d.r = R.identity() if c["bakeRootOrientation"] else R.from_quat([0, q[1], 0, q[3]])
    if c["loopTime"] and i["accumulateCycles"]:
        C = cycle(C, S, E, math.trunc(cc), 0)
    if human and mirrored:
        C, S, E, rc, d = mirror(C), mirror(S), mirror(E), mirror(rc), mirror(d)
        flc, frc = mirror_foot(frc), mirror_foot(flc)
        flp, frp = mirror_foot(frp), mirror_foot(flp)
    dt = 0.0 if i["speed"] == 0 else (i["time"] - i["previousTime"]) * (c["stop"] - c["start"]) / abs(i["speed"])
    print("deltaTime", "%.9g" % dt)
    print("velocity", *("%.9g" % v for v in (d.t / dt if dt != 0 else np.zeros(3))))
    print("angularVelocity", *("%.9g" % v for v in (d.r.as_rotvec() / dt if dt != 0 else np.zeros(3))))
    out_x("rootX", X(rc.t, rc.r))
    if human:
        out_x("leftFootGoalX", flc)
        out_x("rightFootGoalX", frc)
    if i["motionRelativeToStart"]:
        out_x("motionX", inv_compose(S, C))
        out_x("motionStartX", X())
        out_x("motionStopX", inv_compose(S, E))
    else:
        out_x("motionX", C)
        out_x("motionStartX", S)
        out_x("motionStopX", E)
    print("footPivotWeight", pivot)
    if dt == 0 or not human:
        return
    for name, fp, fc in (("left", flp, flc), ("right", frp, frc)):
        delta = inv_compose(fp, compose(d, fc))
        out_x(name + "FootDeltaX", delta)
        print(name + "FootSpeedT", "%.9g" % (np.linalg.norm(delta.t) / dt))
        q = delta.r.as_quat()
        w = q[3] if abs(q[3]) >= 1e-6 else 1e-6
        print(name + "FootSpeedQ", "%.9g" % (np.linalg.norm([2 * math.atan(q[k] / w) for k in range(3)]) / dt))


def main():
    req = json.load(sys.stdin)
    if req["cmd"] == "pow":
        out_x("x", power(from_list(req["x"]), req["n"]))
    elif req["cmd"] == "cycle":
        out_x("x", cycle(from_list(req["x"]), from_list(req["start"]), from_list(req["stop"]), req["n"], req["direction"]))
    elif req["cmd"] == "goals":
        root = from_list(req["root"])
        for g, goal in enumerate(req["goals"]):
            out_x("goal%d" % g, compose(root, from_list(goal)))
    elif req["cmd"] == "root":
        root_motion(req)


main()
