# Reference for the humanoid mapping and look-at tests, written from the
# operations' definitions with numpy and SciPy rotations (4x4 products for the
# globals). Reads one problem on stdin as whitespace-separated numbers, after
# the word "retarget" or "lookat":
#   node count, avatar scale, translation-offset flag, second-pose flag;
#   per node: parent, t(3), q(4), uniform scale, axes type (-1 none),
#     pre(4), post(4), sign(3), min(3), max(3), length;
#   25 bone nodes, 25 masses, reference root rotation (4).
# Retarget then reads the placement: t(3), q(4), uniform scale; pose A (then B
# when flagged): root t(3) q(4) s, four goals t(3) q(4) s, 55 muscles, 21
# translation offsets (3 each). It prints the local pose (one "t q s" line per
# node), the output root and four goals ("t q s"), the 55 output muscles, and
# the four hint positions measured on the global form of the local pose.
# Lookat reads a local pose (t q s per node), the look-at point (3) and the
# four weights, and prints the local pose after the look-at steps.
import os
import sys

import numpy as np
from scipy.spatial.transform import Rotation as R

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from skeleton_reference import set_dof  # noqa: E402

BONE2DOF = [(-1, -1, -1), (21, 22, 23), (29, 30, 31), (24, -1, 25), (32, -1, 33), (26, 27, -1), (34, 35, -1),
            (0, 1, 2), (3, 4, 5), (6, 7, 8), (9, 10, 11), (12, 13, 14), (37, 38, -1), (46, 47, -1),
            (39, 40, 41), (48, 49, 50), (42, -1, 43), (51, -1, 52), (44, 45, -1), (53, 54, -1),
            (28, -1, -1), (36, -1, -1), (15, 16, -1), (17, 18, -1), (19, 20, -1)]
BONE_PARENT = [-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 10, 9, 9, 12, 13, 14, 15, 16, 17, 5, 6, 11, 11, 11]
TDOF_BONE = [7, 8, 9, 10, 11, 1, 3, 5, 20, 2, 4, 6, 21, 12, 14, 16, 18, 13, 15, 17, 19]
GOAL_BONES = [(5, 1, 3, 5), (6, 2, 4, 6), (18, 14, 16, 18), (19, 15, 17, 19)]


class Reader:
    def __init__(self, text):
        self.v = text.split()
        self.i = 0

    def take(self, n=1):
        out = [float(x) for x in self.v[self.i:self.i + n]]
        self.i += n
        return out if n > 1 else out[0]


class X:
    def __init__(self, t, q, s):
        self.t, self.q, self.s = np.asarray(t, dtype=np.float64), q, float(s)

    def matrix(self):
        m = np.eye(4)
        m[:3, :3] = self.q.as_matrix() * self.s
        m[:3, 3] = self.t
        return m

    @staticmethod
    def from_matrix(m):
        s = np.linalg.norm(m[:3, 0])
        return X(m[:3, 3].copy(), R.from_matrix(m[:3, :3] / s), s)


def read_x(r):
    return X(r.take(3), R.from_quat(r.take(4)), r.take())


def read_pose(r):
    return {"root": read_x(r), "goals": [read_x(r) for _ in range(4)], "muscles": np.array(r.take(55)),
            "tdof": np.array(r.take(63)).reshape(21, 3)}


def globals_of(parents, local):
    mats = []
    for i, p in enumerate(parents):
        m = local[i].matrix()
        mats.append(m if p < 0 else mats[p] @ m)
    return [X.from_matrix(m) for m in mats]


def adjust(h, m):
    has = lambda b: h["bones"][b] != -1  # noqa: E731
    if not has(10):
        m[12:15] += m[9:12]
        m[9:12] = 0
    if not has(9):
        m[3:6] += 0.5 * m[6:9]
        m[6:9] = 0
    if not has(8):
        m[0:3] += m[3:6]
        m[3:6] = 0
    for shoulder, arm, bone in ((37, 39, 12), (46, 48, 13)):
        if not has(bone):
            m[arm] += 0.15 * m[shoulder]
            m[arm + 1] += 0.28125 * m[shoulder + 1]
            m[shoulder:shoulder + 2] = 0


def post_of(h, node):
    a = h["axes"][node]
    return R.identity() if a is None else R.from_quat(a["post"])


def human_to_skeleton(h, muscles, local):
    for b in range(1, 25):
        node = h["bones"][b]
        if node == -1:
            continue
        col = [0.0 if k == -1 else muscles[k] for k in BONE2DOF[b]]
        values = (col[2], col[1], col[0])
        a = h["axes"][node]
        if a is None:
            q = R.from_quat([values[0], values[1], values[2], 1.0])
        else:
            q = set_dof(a["type"], a["pre"], a["post"], a["sign"], a["min"], a["max"], values)
        local[node] = X(local[node].t, q, local[node].s)


def retarget_tdof(h, tdof, local):
    parents = h["parents"]
    for i, a in enumerate(TDOF_BONE):
        na, nb = h["bones"][a], h["bones"][BONE_PARENT[a]]
        if na == -1 or nb == -1:
            continue
        chain = []
        n = na
        while n != nb:
            chain.append(n)
            n = parents[n]
        # Globals in the frame of nb's parent.
        g = {nb: local[nb].matrix()}
        for n in reversed(chain):
            g[n] = g[parents[n]] @ local[n].matrix()
        gb = X.from_matrix(g[nb])
        offset = (gb.q * post_of(h, nb)).apply(gb.s * tdof[i] * h["scale"])
        parent = X.from_matrix(g[parents[na]])
        p = g[na][:3, 3] + offset
        local[na] = X(parent.q.inv().apply(p - parent.t) / parent.s, local[na].q, local[na].s)


def centre(h, glob, b):
    has = lambda k: h["bones"][k] != -1  # noqa: E731
    P = lambda k: glob[h["bones"][k]].t  # noqa: E731
    mid = lambda i, j: (P(i) + P(j)) / 2  # noqa: E731
    ns = has(10) and has(12) and has(13)
    if b == 0:
        return (P(1) + P(2) + P(7)) * 0.33333334
    if b in (1, 2, 3, 4, 12, 13, 14, 15):
        return mid(b, b + 2)
    if b == 7:
        return mid(7, 8) if has(8) else 0.1 * P(7) + 0.45 * (P(14) + P(15))
    if b == 8:
        if has(9):
            return mid(8, 9)
        return (P(8) + P(10) + P(12) + P(13)) * 0.25 if ns else (P(8) + P(14) + P(15)) * 0.33333334
    if b == 9:
        return (P(9) + P(10) + P(12) + P(13)) * 0.25 if ns else (P(9) + P(14) + P(15)) * 0.33333334
    if b == 10:
        return mid(10, 11)
    if b == 16:
        return mid(14, 18)
    if b == 17:
        return mid(17, 19)
    return P(b)


def normalize(v):
    return v / np.linalg.norm(v)


def orientation(h, glob):
    P = lambda k: glob[h["bones"][k]].t  # noqa: E731
    up = normalize((P(14) + P(15)) / 2 - (P(1) + P(2)) / 2)
    right = normalize((P(2) - P(1)) + (P(15) - P(14)))
    forward = np.cross(right, up)
    side = np.cross(up, forward)
    m = np.column_stack([side, up, forward])
    if m[0, 0] >= 0:
        if m[1, 1] + m[2, 2] >= 0:
            q = [m[2, 1] - m[1, 2], m[0, 2] - m[2, 0], m[1, 0] - m[0, 1], 1 + m[0, 0] + m[1, 1] + m[2, 2]]
        else:
            q = [1 + m[0, 0] - m[1, 1] - m[2, 2], m[0, 1] + m[1, 0], m[0, 2] + m[2, 0], m[2, 1] - m[1, 2]]
    else:
        if m[1, 1] - m[2, 2] >= 0:
            q = [m[0, 1] + m[1, 0], 1 + m[1, 1] - m[0, 0] - m[2, 2], m[1, 2] + m[2, 1], m[0, 2] - m[2, 0]]
        else:
            q = [m[0, 2] + m[2, 0], m[1, 2] + m[2, 1], 1 + m[2, 2] - m[0, 0] - m[1, 1], m[1, 0] - m[0, 1]]
    return R.from_quat(normalize(np.array(q))) * h["ref"].inv()


def root_xform(h, glob):
    total, mass = np.zeros(3), 0.0
    for b in range(25):
        if h["bones"][b] != -1:
            total += h["masses"][b] * centre(h, glob, b)
            mass += h["masses"][b]
    return X(total / mass, orientation(h, glob), 1.0)


def hint(h, glob, g):
    _, _, middle, end = GOAL_BONES[g]
    p = glob[h["bones"][middle]].t
    if g >= 2:
        return p
    foot = h["bones"][end]
    qf = glob[foot].q * post_of(h, foot)
    return p - 0.25 * h["scale"] * qf.apply([0.0, 1.0, 0.0])


def place(x, s, src):
    return X(x.t + x.q.apply(x.s * s * src.t), x.q * src.q, x.s * src.s)


def retarget(h, a, b, x):
    s = h["scale"]
    out = {"root": place(x, s, a["root"]), "muscles": a["muscles"].copy(), "tdof": a["tdof"].copy(), "goals": []}
    src = b if b is not None else a
    for g in range(4):
        goal = place(x, s, src["goals"][g])
        if g < 2:
            axes = h["axes"][h["bones"][GOAL_BONES[g][3]]]
            length = 0.0 if axes is None else axes["length"]
            goal.t = goal.t + goal.q.apply([-length * goal.s, 0.0, 0.0])
        out["goals"].append(goal)
    local = [X(d.t.copy(), d.q, d.s) for d in h["default"]]
    adjust(h, out["muscles"])
    human_to_skeleton(h, out["muscles"], local)
    if h["tdof"]:
        retarget_tdof(h, out["tdof"], local)
    glob = globals_of(h["parents"], local)
    root = root_xform(h, glob)
    hips = h["bones"][0]
    inv = root.q.inv()
    local[hips] = X(inv.apply(glob[hips].t - root.t), inv * glob[hips].q, glob[hips].s)
    if b is not None:
        out["muscles"], out["tdof"] = b["muscles"].copy(), b["tdof"].copy()
        adjust(h, out["muscles"])
        human_to_skeleton(h, out["muscles"], local)
        if h["tdof"]:
            retarget_tdof(h, out["tdof"], local)
    local[0] = out["root"]
    return out, local


def fmt(values):
    return " ".join("%.9g" % v for v in values)


def quat(q):
    v = q.as_quat()
    return -v if v[3] < 0 else v


def arc(current, wanted):
    """The shortest rotation from current to wanted as a quaternion, from SciPy."""
    c, w = normalize(current), normalize(wanted)
    axis = np.cross(c, w)
    angle = np.arctan2(np.linalg.norm(axis), np.dot(c, w))
    if np.linalg.norm(axis) == 0:
        return np.array([0.0, 0.0, 0.0, 1.0])
    return R.from_rotvec(normalize(axis) * angle).as_quat()


def lookat(h, local, point, weights):
    clamp, body, head_w, eyes_w = np.clip(weights, 0, 1)
    parents, bones = h["parents"], h["bones"]
    glob = globals_of(parents, local)
    has = lambda b: bones[b] != -1  # noqa: E731
    P = lambda b: glob[bones[b]].t  # noqa: E731
    A = lambda b: glob[bones[b]].q * post_of(h, bones[b])  # noqa: E731

    def origin():
        if not (has(22) and has(23)):
            return P(11)
        m = (h["default"][bones[22]].t + h["default"][bones[23]].t) / 2
        x = glob[bones[11]]
        return x.t + x.q.apply(x.s * m)

    def recompute(top, end):
        chain, n = [], bones[end]
        while True:
            chain.append(n)
            if n == bones[top]:
                break
            n = parents[n]
        for n in reversed(chain):
            glob[n] = X.from_matrix(glob[parents[n]].matrix() @ local[n].matrix())

    def look(b, o, q, v, target, f):
        n = bones[b]
        pivot = glob[n].t
        d = np.linalg.norm(target - o)
        a = arc(o - q.apply(np.asarray(v) * d) - pivot, target - pivot)
        delta = R.from_quat([f * a[0], f * a[1], f * a[2], a[3]])
        glob[n] = X(glob[n].t, delta * glob[n].q, glob[n].s)
        local[n] = X(local[n].t, glob[parents[n]].q.inv() * glob[n].q, local[n].s)

    target = np.asarray(point, dtype=np.float64)
    if clamp > 0:
        apex = origin()
        v = target - apex
        u = A(11).apply([0.0, -np.linalg.norm(v), 0.0])
        q = arc(u, v)
        c = np.cos((1 - clamp) * np.pi / 2)
        if abs(q[3]) < c:
            t = (c - abs(q[3])) / c
            q = np.append(np.sign(q[3]) * q[:3] * (1 - t), c + (1 - c) * t)
        k = 2 * np.cross(q[:3], u)
        target = apex + u + q[3] * k + np.cross(q[:3], k)
    up = [0.0, 1.0, 0.0]
    if body > 0:
        chest, upper = has(8), has(8) and has(9)
        look(7, P(11), A(11), up, target, 0.5 * body if chest else body)
        recompute(7, 11)
        if chest:
            look(8, P(11), A(11), up, target, 0.5 * body if has(9) else body)
            recompute(8, 11)
        if upper:
            look(9, P(11), A(11), up, target, body)
            recompute(7, 11)
    if head_w > 0:
        recompute(7, 11)
        if has(10):
            look(10, origin(), A(11), up, target, 0.5 * head_w)
        for _ in range(3):
            look(11, origin(), A(11), up, target, head_w * head_w)
            recompute(11, 11)
    if eyes_w > 0:
        for eye in (22, 23):
            if has(eye):
                recompute(7, eye)
                look(eye, P(eye), A(eye), [-1.0, 0.0, 0.0], target, eyes_w)
    return local


def main():
    r = Reader(sys.stdin.read())
    mode = r.v[0]
    r.i = 1
    n = int(r.take())
    h = {"scale": r.take(), "tdof": r.take() != 0}
    has_b = r.take() != 0
    h["parents"], h["default"], h["axes"] = [], [], []
    for _ in range(n):
        h["parents"].append(int(r.take()))
        h["default"].append(read_x(r))
        kind = int(r.take())
        a = {"type": kind, "pre": r.take(4), "post": r.take(4), "sign": r.take(3), "min": r.take(3),
             "max": r.take(3), "length": r.take()}
        h["axes"].append(None if kind < 0 else a)
    h["bones"] = [int(v) for v in r.take(25)]
    h["masses"] = r.take(25)
    h["ref"] = R.from_quat(r.take(4))
    if mode == "lookat":
        local = [read_x(r) for _ in range(n)]
        for t in lookat(h, local, r.take(3), r.take(4)):
            print(fmt(t.t), fmt(quat(t.q)), "%.9g" % t.s)
        return
    x = read_x(r)
    a = read_pose(r)
    b = read_pose(r) if has_b else None
    out, local = retarget(h, a, b, x)
    for t in local + [out["root"]] + out["goals"]:
        print(fmt(t.t), fmt(quat(t.q)), "%.9g" % t.s)
    print(fmt(out["muscles"]))
    glob = globals_of(h["parents"], local)
    for g in range(4):
        print(fmt(hint(h, glob, g)))


if __name__ == "__main__":
    main()
