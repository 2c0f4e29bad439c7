"""Independent references for the animator's root-motion and skinning tests.

Reads commands from stdin, one per line, and prints one line of numbers each:
  euler x y z w   -> ax ay az with the rotation Rz(az) Ry(ay) Rx(ax)
  skin ...        -> see skin_matrices below
"""
import sys
import warnings

import numpy as np
from scipy.spatial.transform import Rotation


def euler(values):
    q = np.array(values, dtype=np.float64)
    with warnings.catch_warnings():
        # A quarter turn about y is the gimbal lock case; SciPy warns and
        # puts the whole rotation into the first angle, as the engine does.
        warnings.simplefilter("ignore")
        az, ay, ax = Rotation.from_quat(q).as_euler("ZYX")
    return [ax, ay, az]


def trs(t, q, s):
    m = np.eye(4)
    m[:3, :3] = Rotation.from_quat(q).as_matrix() * np.array(s)
    m[:3, 3] = t
    return m


def skin_matrices(values):
    """root t(3) q(4), then per bone t(3) q(4) s(3) and a bind pose t(3) q(4):
    the root's inverse rotation and translation, times the bone, times the bind pose."""
    rt, rq = values[0:3], values[3:7]
    r = Rotation.from_quat(rq).as_matrix()
    inverse = np.eye(4)
    inverse[:3, :3] = r.T
    inverse[:3, 3] = -r.T @ np.array(rt)
    out = []
    rest = values[7:]
    while rest:
        bone = trs(rest[0:3], rest[3:7], rest[7:10])
        bind = trs(rest[10:13], rest[13:17], [1, 1, 1])
        m = inverse @ bone @ bind
        out.extend(m.T.reshape(-1))  # column major, as the engine's matrices
        rest = rest[17:]
    return out


for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    values = [float(v) for v in parts[1:]]
    result = euler(values) if parts[0] == "euler" else skin_matrices(values)
    print(" ".join(repr(float(v)) for v in result))
