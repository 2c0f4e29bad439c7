#!/usr/bin/env python3
"""The player on the Metal twin of the engine-scene folder, headless, direct
and with a render thread: the Metal device names itself, the threaded run
makes a client, both write the same screenshots, whose camera background
is the scene's clear colour. Usage:
check_metal_player.py PLAYER METAL_FOLDER TEMP_FOLDER"""
import os
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

BACKGROUND = (49, 77, 121)


def run(player, folder, out, extra):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    result = subprocess.run([player, "--headless", "--bundle", folder, "--frames", "10", "--screenshot", out,
                             "--screenshot-every", "5"] + extra, capture_output=True, text=True, timeout=600)
    return result.returncode, result.stdout, result.stderr


def main():
    player, folder, temp = sys.argv[1:4]
    failures = []
    images = {}
    for name, extra in (("direct", []), ("threaded", ["-force-gfx-mt"])):
        status, log, errors = run(player, folder, os.path.join(temp, name), extra)
        if status != 0:
            failures.append("%s: exit status %d\n%s%s" % (name, status, log, errors))
            continue
        caps = [line for line in log.splitlines() if line.startswith("Initializing Metal device caps: ")]
        if len(caps) != 1 or len(caps[0]) <= len("Initializing Metal device caps: "):
            failures.append("%s: device caps lines %r" % (name, caps))
        threaded = "GfxDevice: creating device client; threaded=1" in log + errors
        if threaded != (name == "threaded"):
            failures.append("%s: client line %s" % (name, "present" if threaded else "missing"))
        for frame in (5, 10):
            path = os.path.join(temp, name, "frame-%05d.png" % frame)
            if not os.path.exists(path):
                failures.append("%s: no %s" % (name, path))
                continue
            images[(name, frame)] = np.asarray(Image.open(path).convert("RGB")).astype(int)
    for frame in (5, 10):
        if ("direct", frame) in images and ("threaded", frame) in images:
            if not np.array_equal(images[("direct", frame)], images[("threaded", frame)]):
                failures.append("frame %d: the threaded screenshot differs" % frame)
            image = images[("direct", frame)]
            h, w, _ = image.shape
            corners = [image[y, x] for y in (2, h - 3) for x in (2, w - 3)]
            if any(np.abs(c - BACKGROUND).max() > 1 for c in corners):
                failures.append("frame %d: corners %r, not the background %r" % (frame, [tuple(c) for c in corners], BACKGROUND))
    for failure in failures:
        print("FAIL: " + failure)
    print("%d checks failed" % len(failures) if failures else "metal player ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
