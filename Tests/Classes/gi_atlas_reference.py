#!/usr/bin/env python3
"""The RGBX atlas a realtime lightmap's third texture must hold: the named
system's "rgb" file placed at its atlas offset over a zero-filled atlas.

usage: gi_atlas_reference.py GI_FOLDER SYSTEM ATLAS_SIZE OFFSET_X OFFSET_Y DUMP
DUMP: the texture's level 0, ATLAS_SIZE x ATLAS_SIZE x 4 bytes, row 0 first.
Prints what differs and exits 1, else prints "ok"."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Data", "GI"))
import gi_files  # noqa: E402


def main():
    folder, name, size, x, y, dump = sys.argv[1:7]
    size, x, y = int(size), int(x), int(y)
    systems, _ = gi_files.read_manifest(folder)
    texture = gi_files.read_rgbx(folder, systems[name]["radiosity"])
    expected = gi_files.place_in_atlas(texture, size, x, y)
    actual = np.fromfile(dump, dtype=np.uint8)
    if actual.size != expected.size:
        print("dump holds %d bytes, expected %d" % (actual.size, expected.size))
        return 1
    actual = actual.reshape(expected.shape)
    wrong = np.argwhere(np.any(actual != expected, axis=2))
    if len(wrong):
        wy, wx = wrong[0]
        print("%d texels differ, first at (%d, %d): %s instead of %s"
              % (len(wrong), wx, wy, actual[wy, wx].tolist(), expected[wy, wx].tolist()))
        return 1
    if not texture[..., 3].any():
        print("the system's RGBX texture is empty")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
