# Reference for the skeleton tests, written from the operations' definitions
# with numpy matrices and SciPy rotations. Reads commands on stdin, one per
# line, and prints one result line per output:
#   global N, then N lines "parent tx ty tz qx qy qz qw s": the global
#     translation and rotation of each node (4x4 products down the tree);
#   setdof type pre(4) post(4) sign(3) min(3) max(3) values(3): the local
#     rotation the values give.
import sys

import numpy as np
from scipy.spatial.transform import Rotation as R


def quat_out(q):
    q = np.asarray(q, dtype=np.float64)
    if q[3] < 0:
        q = -q
    return " ".join("%.9g" % v for v in q)


def unproject(v, lo, hi):
    if v < 0:
        return -(lo * v) if lo < 0 else (v if lo > 0 else 0.0)
    return v * hi if hi > 0 else (v if hi < 0 else 0.0)


def set_dof(kind, pre, post, sign, lo, hi, val):
    """The local rotation three values give through an axes record."""
    pre, post = R.from_quat(pre), R.from_quat(post)
    angles = [unproject(val[k], lo[k], hi[k]) for k in range(3)]
    if kind == 3:
        r = R.from_euler("xyz", angles)
    else:
        t = []
        for k in range(3):
            a = np.arctan2(np.sin(angles[k]), np.cos(angles[k]))
            half = np.clip(a / 2, -1.5707954, 1.5707954)
            t.append(np.tan(half) * (1 if sign[k] >= 0 else -1))
        tx, ty, tz = t
        if kind == 1:
            v = [tx, ty + tx * tz, tz - tx * ty, 1]
        elif kind == 2:
            v = [tx, ty - tx * tz, tz + tx * ty, 1]
        else:
            v = [tx, ty, tz, 1]
        r = R.from_quat(v)
    return pre * r * post.inv()


def main():
    lines = [l.split() for l in sys.stdin.read().splitlines() if l.strip()]
    i = 0
    while i < len(lines):
        cmd = lines[i]
        i += 1
        if cmd[0] == "global":
            n = int(cmd[1])
            mats = []
            for k in range(n):
                f = [float(x) for x in lines[i + k]]
                parent = int(f[0])
                m = np.eye(4)
                m[:3, :3] = R.from_quat(f[4:8]).as_matrix() * f[8]
                m[:3, 3] = f[1:4]
                g = m if parent < 0 else mats[parent] @ m
                mats.append(g)
                scale = np.linalg.norm(g[:3, 0])
                rot = R.from_matrix(g[:3, :3] / scale).as_quat()
                print(" ".join("%.9g" % v for v in g[:3, 3]), quat_out(rot))
            i += n
        elif cmd[0] == "setdof":
            f = [float(x) for x in cmd[1:]]
            r = set_dof(int(f[0]), f[1:5], f[5:9], f[9:12], f[12:15], f[15:18], f[18:21])
            print(quat_out(r.as_quat()))

if __name__ == "__main__":
    main()
