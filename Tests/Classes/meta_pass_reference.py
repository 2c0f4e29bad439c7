"""The meta pass's images of a plane whose charts fill texels 2 to 9 of rows
8 to 11 (row 0 at v = 0) of a 16 x 16 system, from the shader's rule: in the player's gamma colour space
the albedo is the colour as it is, clamped to 0.97 and stored as it is
(sRGB), alpha 255 on covered texels, (0, 0, 0, 0) elsewhere; the
emission target holds the linear emission colour with alpha 1 on covered
texels and the clear colour (0, 0, 0, 1) elsewhere, as half floats. The
post-processed albedo is what the dilation reference makes of the raw one.

argv: FOLDER ALBEDO EMISSION, colours as "r,g,b" in gamma space.
"""
import os
import subprocess
import sys

import numpy as np

N = 16


def to_linear(c):
    c = np.asarray(c, np.float64)
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def main():
    folder = sys.argv[1]
    albedo = [float(v) for v in sys.argv[2].split(",")]
    emission = [float(v) for v in sys.argv[3].split(",")]
    failures = []

    covered = np.zeros((N, N), bool)
    covered[8:12, 2:10] = True

    raw = np.fromfile(os.path.join(folder, "albedo.raw"), np.uint8).reshape(N, N, 4)
    stored = np.round(np.minimum(albedo, 0.97) * 255)
    want = np.zeros((N, N, 4))
    want[covered] = list(stored) + [255]
    worst = np.abs(raw.astype(np.float64) - want).max()
    if worst > 2:
        y, x = np.unravel_index(np.abs(raw.astype(np.float64) - want).max(axis=2).argmax(), (N, N))
        failures.append("albedo texel (%d, %d) is %s, numpy %s" % (x, y, raw[y, x].tolist(), want[y, x].tolist()))

    emitted = np.fromfile(os.path.join(folder, "emission.raw"), "<f2").reshape(N, N, 4).astype(np.float64)
    want = np.zeros((N, N, 4))
    want[:, :, 3] = 1
    want[covered, :3] = to_linear(emission)
    if np.abs(emitted - want).max() > 2e-3:
        y, x = np.unravel_index(np.abs(emitted - want).max(axis=2).argmax(), (N, N))
        failures.append("emission texel (%d, %d) is %s, numpy %s" % (x, y, emitted[y, x].tolist(), want[y, x].tolist()))

    reference = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Runtime", "GI",
                             "lightmap_dilation_reference.py")
    expected = os.path.join(folder, "albedo-post-numpy.raw")
    subprocess.run([sys.executable, reference, "rgba8", str(N), str(N), "1", "1",
                    os.path.join(folder, "albedo.raw"), "-", expected], check=True)
    post = np.fromfile(os.path.join(folder, "albedo-post.raw"), np.uint8)
    if not np.array_equal(post, np.fromfile(expected, np.uint8)):
        failures.append("post-processed albedo differs from the dilation reference")

    for f in failures:
        print(f)
    print("meta pass: %s" % ("ok" if not failures else "%d failures" % len(failures)))
    sys.exit(1 if failures else 0)


main()
