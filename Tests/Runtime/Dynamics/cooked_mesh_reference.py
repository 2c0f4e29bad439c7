"""An independent reader and writer of the physics kit's cooked mesh streams.

Layout (little-endian): ten 32-bit header words (magic "VCKM", version 1,
kind 1 convex / 2 triangle, description flags, cooking hint, preprocessing
flags, target platform, skin width as a float, vertex count, index count),
the points (three floats each), the indices (32-bit), and for triangle meshes
one 32-bit source triangle per triangle.

  summary PATH        one line: the header words, the signed volume and the
                      bytes left after the last array
  write FOLDER        cooked tetrahedra, well formed and damaged, one file each
  hull PATH           scipy's convex hull of the float32 points in the file:
                      its vertex count and volume
"""
import os
import struct
import sys

import numpy as np

MAGIC = 0x4D4B4356
HEADER = struct.Struct("<IIIIIIIfII")


def decode(data):
    magic, version, kind, flags, hint, pre, platform, skin, nv, ni = HEADER.unpack_from(data, 0)
    at = HEADER.size
    points = np.frombuffer(data, dtype="<f4", count=3 * nv, offset=at).reshape(nv, 3)
    at += 12 * nv
    indices = np.frombuffer(data, dtype="<u4", count=ni, offset=at).reshape(ni // 3, 3)
    at += 4 * ni
    remap = None
    if kind == 2:
        remap = np.frombuffer(data, dtype="<u4", count=ni // 3, offset=at)
        at += 4 * (ni // 3)
    header = (magic, version, kind, flags, hint, pre, platform, skin, nv, ni)
    return header, points, indices, remap, len(data) - at


def signed_volume(points, triangles):
    p = points.astype(np.float64)
    a, b, c = p[triangles[:, 0]], p[triangles[:, 1]], p[triangles[:, 2]]
    return float(np.einsum("ij,ij->i", a, np.cross(b, c)).sum() / 6.0)


def encode(kind, points, indices, remap=None, flags=0, hint=0, pre=0, platform=0, skin=0.0,
           nv=None, ni=None):
    points = np.asarray(points, dtype="<f4")
    indices = np.asarray(indices, dtype="<u4").reshape(-1)
    nv = len(points) if nv is None else nv
    ni = len(indices) if ni is None else ni
    out = HEADER.pack(MAGIC, 1, kind, flags, hint, pre, platform, skin, nv, ni)
    out += points.tobytes() + indices.tobytes()
    if kind == 2:
        if remap is None:
            remap = np.arange(len(indices) // 3)
        out += np.asarray(remap, dtype="<u4").tobytes()
    return out


TETRA = [(0, 0, 0), (2, 0, 0), (0, 3, 0), (0, 0, 4)]
# Outward faces: volume 2 * 3 * 4 / 6 = 4.
TETRA_FACES = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]


def write(folder):
    files = {
        "convex": encode(1, TETRA, TETRA_FACES, flags=4),
        "triangles": encode(2, TETRA, TETRA_FACES, remap=[7, 6, 5, 4]),
        "truncated": encode(2, TETRA, TETRA_FACES)[:-5],
        "bad-magic": b"X" + encode(1, TETRA, TETRA_FACES)[1:],
        "unknown-kind": encode(3, TETRA, TETRA_FACES),
        "index-out-of-range": encode(1, TETRA, [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 4)]),
        "lying-count": encode(2, TETRA, TETRA_FACES, nv=0x7FFFFFFF),
        "nan-point": encode(1, [(0, 0, 0), (2, 0, 0), (0, float("nan"), 0), (0, 0, 4)], TETRA_FACES),
        "convex-too-many-points": encode(1, np.zeros((257, 3)), [(0, 1, 2)] * 4),
        "index-count-not-triangles": encode(2, TETRA, TETRA_FACES, ni=11),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    if sys.argv[1] == "summary":
        with open(sys.argv[2], "rb") as f:
            header, points, indices, remap, left = decode(f.read())
        words = list(header)
        words[7] = "%.6g" % words[7]
        print(" ".join(str(w) for w in words), "%.6f" % signed_volume(points, indices), left)
    elif sys.argv[1] == "write":
        write(sys.argv[2])
    elif sys.argv[1] == "hull":
        from scipy.spatial import ConvexHull
        points = np.fromfile(sys.argv[2], dtype="<f4").reshape(-1, 3).astype(np.float64)
        hull = ConvexHull(points)
        print(len(hull.vertices), "%.6f" % hull.volume)


main()
