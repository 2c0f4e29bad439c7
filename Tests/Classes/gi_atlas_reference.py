#!/usr/bin/env python3
"""The RGBX atlas a realtime lightmap's third texture must hold: every
system's "rgb" file (u32 'RGBX', u32 width, u32 height, width x height
texels of R, G, B, X) placed at its atlas offset over a zero-filled atlas.

usage: gi_atlas_reference.py GI_FOLDER PLACEMENTS DUMP
PLACEMENTS: lines "RADIOSITYHASH OFFSETX OFFSETY", the first line
"atlas SIZE"; DUMP: the texture's level 0 as SIZE x SIZE x 4 bytes, row 0
first. Prints what differs and exits 1, else prints "ok"."""
import struct
import sys

import numpy as np


def read_rgbx(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, width, height = struct.unpack_from("<III", data, 0)
    if magic != 0x58424752:
        raise SystemExit("%s: not an RGBX file" % path)
    texels = np.frombuffer(data, dtype=np.uint8, count=width * height * 4, offset=12)
    return texels.reshape(height, width, 4)


def main():
    folder, placements, dump = sys.argv[1:4]
    lines = [line.split() for line in open(placements) if line.strip()]
    size = int(lines[0][1])
    expected = np.zeros((size, size, 4), dtype=np.uint8)
    for digest, x, y in lines[1:]:
        image = read_rgbx("%s/%s/%s.rgb" % (folder, digest[:2], digest))
        x, y = int(x), int(y)
        h, w = image.shape[:2]
        expected[y:y + h, x:x + w] = image[: size - y, : size - x]
    actual = np.fromfile(dump, dtype=np.uint8)
    if actual.size != expected.size:
        print("dump holds %d bytes, expected %d" % (actual.size, expected.size))
        return 1
    actual = actual.reshape(size, size, 4)
    wrong = np.argwhere(np.any(actual != expected, axis=2))
    if len(wrong):
        y, x = wrong[0]
        print("%d texels differ, first at (%d, %d): %s instead of %s"
              % (len(wrong), x, y, actual[y, x].tolist(), expected[y, x].tolist()))
        return 1
    if not expected[..., 3].any():
        print("the reference atlas is empty")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
