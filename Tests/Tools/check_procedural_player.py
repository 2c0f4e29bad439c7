#!/usr/bin/env python3
# Builds the engine scene whose "Left" quad shows a procedural checker, runs
# the headless player on it twice with the same caches, and checks that the
# quad shows the checker numpy makes from the package and the material's
# inputs, that the first run computed the output with the kit and the second
# read it from the ".cache" file instead, drawing the same pixels.
import glob
import os
import re
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

BACKGROUND = (49, 77, 121)
# The package and inputs the data builder writes: colour A red, colour B
# blue, 4 cells over a 2^5 x 2^5 "$outputsize".
COLOR_A = (1.0, 0.0, 0.0, 1.0)
COLOR_B = (0.0, 0.0, 1.0, 1.0)
CELLS, LOG2_SIZE = 4, 5


def checker():
    size = 1 << LOG2_SIZE
    y, x = np.mgrid[0:size, 0:size]
    odd = ((x * CELLS // size + y * CELLS // size) & 1) == 1
    a = np.round(np.array(COLOR_A) * 255).astype(np.uint8)
    b = np.round(np.array(COLOR_B) * 255).astype(np.uint8)
    return np.where(odd[..., None], b, a)  # row 0 is v = 0, the quad's bottom


def run(player, app, persistent, shots):
    os.makedirs(shots, exist_ok=True)
    args = [player, "--headless", "--bundle", app, "--frames", "20", "--screenshot", shots, "--screenshot-every", "10",
            "--persistent", persistent, "--caches", os.path.join(persistent, "caches")]
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    text = result.stdout.decode(errors="replace")
    if result.returncode != 0:
        print(text)
        raise SystemExit("player exited with %d" % result.returncode)
    found = re.findall(r"Procedural outputs computed: (\d+)", text)
    if not found:
        print(text)
        raise SystemExit("the player did not report its procedural outputs")
    return int(found[-1]), np.asarray(Image.open(os.path.join(shots, "frame-00020.png")).convert("RGB"))


def quad_texels(capture):
    mask = np.any(np.abs(capture.astype(int) - BACKGROUND) > 3, axis=2)
    ys, xs = np.nonzero(mask)
    x0, x1, y0, y1 = xs.min(), xs.max() + 1, ys.min(), ys.max() + 1
    size = 1 << LOG2_SIZE
    texels = np.zeros((size, size, 3), dtype=np.uint8)
    for ty in range(size):
        for tx in range(size):
            px = int(x0 + (tx + 0.5) * (x1 - x0) / size)
            py = int(y1 - (ty + 0.5) * (y1 - y0) / size)
            texels[ty, tx] = capture[py, px]
    return texels


def main():
    builder, player, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    app = os.path.join(work, "app")
    subprocess.run([builder, "--procedural", app], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    persistent = os.path.join(work, "persistent")
    failures = 0
    expected = checker()[..., :3]

    computed, first = run(player, app, persistent, os.path.join(work, "first"))
    if computed != 1:
        print("first run: the kit computed %d outputs, not 1" % computed)
        failures += 1
    texels = quad_texels(first)
    wrong = np.argwhere(np.any(texels != expected, axis=2))
    if len(wrong):
        ty, tx = wrong[0]
        print("first run: %d texels differ from numpy's checker, first (%d, %d): %r, not %r"
              % (len(wrong), tx, ty, tuple(texels[ty, tx]), tuple(expected[ty, tx])))
        failures += 1
    caches = glob.glob(os.path.join(persistent, "**", "*.cache"), recursive=True)
    if len(caches) != 1:
        print("first run left %d .cache files" % len(caches))
        failures += 1

    computed, second = run(player, app, persistent, os.path.join(work, "second"))
    if computed != 0:
        print("second run: the kit computed %d outputs, not 0" % computed)
        failures += 1
    if not np.array_equal(first, second):
        print("second run: %d pixels differ from the first" % int(np.count_nonzero(np.any(first != second, axis=2))))
        failures += 1
    print("%d passed, %d failed" % (5 - failures if failures <= 5 else 0, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
