#!/usr/bin/env python3
"""The player headless on a Metal twin and on its OpenGL ES folder: the
captures of both must match within a tolerance.

  msaa PLAYER METAL_FOLDER GL_FOLDER TEMP
      the multisampled engine-scene twins, 10 frames, captures every 5th
  product PLAYER METAL_FOLDER GL_FOLDER TEMP METERS
      the product with the simulated meters, 420 frames, the last captured;
      tesseract reads both meters' numbers and velocities on each

Exits 1 with what differs."""
import os
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCE = os.path.join(HERE, "..", "Classes", "app_screens_reference.py")
# Two differently rasterised edges may differ by a colour step; anything
# more than that over a few pixels is a different picture.
PIXEL_TOLERANCE = 48
OFF_PIXELS = 0.002
MEAN_TOLERANCE = 0.5


def start(player, folder, out, extra):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    home = out + "-home"
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return subprocess.Popen([player, "--headless", "--bundle", folder] + extra, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, env=env)


def load(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def compare(name, metal, gl):
    if metal.shape != gl.shape:
        return ["%s: Metal %r, OpenGL ES %r" % (name, metal.shape, gl.shape)]
    diff = np.abs(metal - gl).max(axis=2)
    off = (diff > PIXEL_TOLERANCE).mean()
    mean = np.abs(metal - gl).mean()
    if off > OFF_PIXELS or mean > MEAN_TOLERANCE:
        ys, xs = np.nonzero(diff == diff.max())
        return ["%s: %.4f of the pixels differ by more than %d, mean %.3f; worst %d at (%d, %d): %r against %r" %
                (name, off, PIXEL_TOLERANCE, mean, diff.max(), xs[0], ys[0], tuple(metal[ys[0], xs[0]]),
                 tuple(gl[ys[0], xs[0]]))]
    return []


def main():
    mode, player, metal_folder, gl_folder, temp = sys.argv[1:6]
    if mode == "msaa":
        extra, frames = ["--frames", "10", "--screenshot-every", "5"], (5, 10)
    else:
        meters = sys.argv[6]
        extra, frames = ["--frames", "420", "--screenshot-every", "420", "--meters", meters], (420,)
    failures = []
    captures = {}
    # Both players at once: the two runs are independent, and each is long.
    runs = {}
    for api, folder in (("metal", metal_folder), ("gl", gl_folder)):
        out = os.path.join(temp, mode + "-" + api)
        persistent = out + "-persistent"
        os.makedirs(persistent, exist_ok=True)
        runs[api] = (out, start(player, folder, out,
                                extra + ["--screenshot", out] + (["--persistent", persistent] if mode == "product" else [])))
    for api, (out, process) in runs.items():
        log, _ = process.communicate(timeout=900)
        if process.returncode != 0:
            failures.append("%s: exit status %d\n%s" % (api, process.returncode, log[-4000:]))
            continue
        if api == "metal" and "Initializing Metal device caps: " not in log:
            failures.append("metal: the Metal device did not start")
        for frame in frames:
            path = os.path.join(out, "frame-%05d.png" % frame)
            if os.path.exists(path):
                captures[(api, frame)] = path
            else:
                failures.append("%s: no %s" % (api, path))
    for frame in frames:
        if ("metal", frame) in captures and ("gl", frame) in captures:
            failures += compare("frame %d" % frame, load(captures[("metal", frame)]), load(captures[("gl", frame)]))
    if mode == "product":
        for api in ("metal", "gl"):
            if (api, 420) not in captures:
                continue
            result = subprocess.run([sys.executable, REFERENCE, "cards", captures[(api, 420)], "54321:5.25", "123456:3.40"],
                                    capture_output=True, text=True)
            if result.returncode != 0:
                failures.append("%s: %s" % (api, result.stdout + result.stderr))
    for failure in failures:
        print("FAIL: " + failure)
    print("%d checks failed" % len(failures) if failures else "metal twins ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
