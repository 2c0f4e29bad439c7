# Reference for the twist tests, with SciPy rotations. A bone's rotation q in
# its axes frame is U = pre^-1 q post; its twist is the angle of T in the
# decomposition U = S T, T about x and S without x part. Reads commands on
# stdin, one per line, and prints one line per result:
#   globals N, then N lines "parent qx qy qz qw": each node's global rotation;
#   share pre(4) post(4) q(4) s: the local rotation with the twist scaled by s
#     and the swing kept;
#   twist pre(4) post(4) q(4): |twist| in degrees.
import sys

import numpy as np
from scipy.spatial.transform import Rotation as R


def quat_out(r):
    q = r.as_quat()
    if q[3] < 0:
        q = -q
    return " ".join("%.9g" % v for v in q)


def twist_angle(u):
    x, _, _, w = u.as_quat()
    a = 2.0 * np.arctan2(x, w)
    return (a + np.pi) % (2.0 * np.pi) - np.pi


def about_x(angle):
    return R.from_rotvec([angle, 0.0, 0.0])


def main():
    lines = [l.split() for l in sys.stdin.read().splitlines() if l.strip()]
    i = 0
    while i < len(lines):
        cmd = lines[i]
        f = [float(v) for v in cmd[1:]]
        i += 1
        if cmd[0] == "globals":
            globals_ = []
            for k in range(int(f[0])):
                row = [float(v) for v in lines[i + k]]
                local = R.from_quat(row[1:5])
                parent = int(row[0])
                globals_.append(local if parent < 0 else globals_[parent] * local)
                print(quat_out(globals_[-1]))
            i += int(f[0])
        elif cmd[0] == "share":
            pre, post, q, s = R.from_quat(f[0:4]), R.from_quat(f[4:8]), R.from_quat(f[8:12]), f[12]
            u = pre.inv() * q * post
            theta = twist_angle(u)
            swing = u * about_x(theta).inv()
            print(quat_out(pre * swing * about_x(s * theta) * post.inv()))
        elif cmd[0] == "twist":
            pre, post, q = R.from_quat(f[0:4]), R.from_quat(f[4:8]), R.from_quat(f[8:12])
            print("%.9g" % np.degrees(abs(twist_angle(pre.inv() * q * post))))


main()
