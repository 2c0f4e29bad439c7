#!/usr/bin/env python3
"""The player headless on the multisampled twin of the engine-scene folder and
on the folder itself: both runs end with status 0 and write the same frames'
screenshots, which agree within a tolerance; where they differ beyond it, it
is on the edges of what the folder's own frame shows (where the sample counts
may differ), and on few of them. Usage:
check_msaa_player.py PLAYER MSAA_FOLDER FOLDER TEMP_FOLDER"""
import os
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

FRAMES = (5, 10)
# Channel difference allowed anywhere.
TOLERANCE = 3
# Of the folder's edge pixels, at most this share may differ beyond it.
EDGE_SHARE = 0.5


def run(player, folder, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    result = subprocess.run([player, "--headless", "--bundle", folder, "--frames", "10", "--screenshot", out,
                             "--screenshot-every", "5"], capture_output=True, text=True, timeout=600)
    return result.returncode, result.stdout + result.stderr


def edges(image):
    """Pixels whose colour differs from a neighbour's, grown by one pixel."""
    step = np.zeros(image.shape[:2], dtype=bool)
    vertical = np.abs(np.diff(image, axis=0)).max(axis=2) > TOLERANCE
    horizontal = np.abs(np.diff(image, axis=1)).max(axis=2) > TOLERANCE
    step[1:, :] |= vertical
    step[:-1, :] |= vertical
    step[:, 1:] |= horizontal
    step[:, :-1] |= horizontal
    grown = step.copy()
    grown[1:, :] |= step[:-1, :]
    grown[:-1, :] |= step[1:, :]
    grown[:, 1:] |= step[:, :-1]
    grown[:, :-1] |= step[:, 1:]
    return step, grown


def compare(reference, image):
    """What is wrong with the image against the reference, or None."""
    if reference.shape != image.shape:
        return "size %r, the twin's %r" % (image.shape, reference.shape)
    differing = np.abs(reference - image).max(axis=2) > TOLERANCE
    step, near_edge = edges(reference)
    off_edge = differing & ~near_edge
    if off_edge.any():
        y, x = np.argwhere(off_edge)[0]
        return "%d pixels differ away from any edge, first (%d, %d): %r, the twin's %r" % (
            off_edge.sum(), x, y, tuple(image[y, x]), tuple(reference[y, x]))
    if differing.sum() > EDGE_SHARE * max(step.sum(), 1):
        return "%d pixels differ on edges of %d pixels" % (differing.sum(), step.sum())
    return None


def main():
    player, msaa_folder, folder, temp = sys.argv[1:5]
    failures = []
    images = {}
    for name, bundle in (("msaa", msaa_folder), ("twin", folder)):
        status, log = run(player, bundle, os.path.join(temp, name))
        if status != 0:
            failures.append("%s: exit status %d\n%s" % (name, status, log))
            continue
        for frame in FRAMES:
            path = os.path.join(temp, name, "frame-%05d.png" % frame)
            if not os.path.exists(path):
                failures.append("%s: no %s" % (name, path))
                continue
            images[(name, frame)] = np.asarray(Image.open(path).convert("RGB")).astype(int)
    for frame in FRAMES:
        if ("msaa", frame) in images and ("twin", frame) in images:
            reference = images[("twin", frame)]
            # The scene must be there, not only the background.
            if not edges(reference)[0].any():
                failures.append("frame %d: the twin's screenshot is one colour" % frame)
            problem = compare(reference, images[("msaa", frame)])
            if problem:
                failures.append("frame %d: %s" % (frame, problem))
    for failure in failures:
        print("FAIL: " + failure)
    print("%d checks failed" % len(failures) if failures else "msaa player ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
