#!/usr/bin/env python3
"""The player on the Metal twin of the engine-scene folder, headless, direct
and with a render thread: the Metal device names itself, the threaded run
makes a client, both write the same screenshots, which match the GL folder's
(both raster on the CPU, so only edge pixels may differ) and numpy's drawing
of the scene (camera_frame_reference.py: the clear colour and the quad).
Usage:
check_metal_player.py PLAYER METAL_FOLDER GL_FOLDER TEMP_FOLDER"""
import os
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

BACKGROUND = (49, 77, 121)
REFERENCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Classes", "camera_frame_reference.py")
# A pixel differs when a channel is off by more than this; at most one pixel
# in EDGE_SHARE of the frame's width plus height may (the quad's edge).
CHANNEL_TOLERANCE = 2
EDGE_SHARE = 1


def run(player, folder, out, extra):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    result = subprocess.run([player, "--headless", "--bundle", folder, "--frames", "10", "--screenshot", out,
                             "--screenshot-every", "5"] + extra, capture_output=True, text=True, timeout=600)
    return result.returncode, result.stdout, result.stderr


def compare(name, frame, image, other):
    """A failure line when the frames differ beyond the edge, else None."""
    if image.shape != other.shape:
        return "%s frame %d: size %r, the GL frame's %r" % (name, frame, image.shape, other.shape)
    difference = np.abs(image - other).max(axis=-1)
    differing = int((difference > CHANNEL_TOLERANCE).sum())
    h, w = difference.shape
    if differing > EDGE_SHARE * (w + h):
        return "%s frame %d: %d pixels differ from the GL frame (largest difference %d)" % (
            name, frame, differing, int(difference.max()))
    return None


def main():
    player, folder, gl_folder, temp = sys.argv[1:5]
    failures = []
    images = {}
    for name, extra in (("gl", []), ("direct", []), ("threaded", ["-force-gfx-mt"])):
        if name == "gl":
            status, log, errors = run(player, gl_folder, os.path.join(temp, name), extra)
            if status != 0:
                failures.append("gl: exit status %d\n%s%s" % (status, log, errors))
            for frame in (5, 10):
                path = os.path.join(temp, name, "frame-%05d.png" % frame)
                if os.path.exists(path):
                    images[(name, frame)] = np.asarray(Image.open(path).convert("RGB")).astype(int)
                else:
                    failures.append("gl: no %s" % path)
            continue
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
            drawn = subprocess.run([sys.executable, REFERENCE, os.path.join(temp, "direct", "frame-%05d.png" % frame)],
                                   capture_output=True, text=True)
            if drawn.returncode != 0:
                failures.append("frame %d: not numpy's drawing of the scene: %s%s" % (frame, drawn.stdout, drawn.stderr))
        for name in ("direct", "threaded"):
            if (name, frame) in images and ("gl", frame) in images:
                failure = compare(name, frame, images[(name, frame)], images[("gl", frame)])
                if failure:
                    failures.append(failure)
    for failure in failures:
        print("FAIL: " + failure)
    print("%d checks failed" % len(failures) if failures else "metal player ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
