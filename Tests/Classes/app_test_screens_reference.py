#!/usr/bin/env python3
"""Independent checks of the camera test screen's pictures, by PIL and numpy.

  capture SAVED SHOT X Y W H [X Y W H ...]
      SAVED is the screen as SHOT (a capture of a frame before) shows it,
      except in each canvas box (centre X, Y up from the canvas centre,
      W x H, points): there SAVED holds one colour, that of the screen
      around the box, where SHOT held more.
  same A B
      the two PNG files decode to the same pixels.
  loaded SAVED SHOT X Y W H
      the canvas box of SHOT shows SAVED shrunk to the box's size (box
      filter), within a tolerance.
  cleared BEFORE AFTER X Y W H [X Y W H ...]
      the full-screen preview that BEFORE shows is off in AFTER (their
      top-left pixels differ), and each canvas box of AFTER holds one
      colour, that of AFTER's top-left pixel: nothing is drawn there.
"""
import sys

import numpy as np
from PIL import Image

SCALE = 3  # pixels per point
WIDTH, HEIGHT = 1125, 2436


def rgb(path):
    image = Image.open(path).convert("RGB")
    if image.size != (WIDTH, HEIGHT):
        sys.exit("%s is %dx%d, not %dx%d" % (path, image.size[0], image.size[1], WIDTH, HEIGHT))
    return np.asarray(image).astype(np.int32)


def box(values):
    x, y, w, h = (float(v) for v in values)
    left = int(round(WIDTH / 2 + (x - w / 2) * SCALE))
    top = int(round(HEIGHT / 2 - (y + h / 2) * SCALE))
    return left, top, int(round(w * SCALE)), int(round(h * SCALE))


def capture(saved_path, shot_path, boxes):
    saved, shot = rgb(saved_path), rgb(shot_path)
    outside = np.ones(saved.shape[:2], bool)
    for left, top, w, h in boxes:
        # A margin of two pixels for the edges' blending.
        outside[max(top - 2, 0):top + h + 2, max(left - 2, 0):left + w + 2] = False
    difference = np.abs(saved - shot).max(axis=2)
    if difference[outside].max() > 2:
        ys, xs = np.nonzero((difference > 2) & outside)
        sys.exit("outside the hidden boxes %d pixels differ, the first at (%d, %d)" % (len(xs), xs[0], ys[0]))
    for left, top, w, h in boxes:
        inside = saved[top + 2:top + h - 2, left + 2:left + w - 2].reshape(-1, 3)
        around = saved[top - 6, left + w // 2]
        if np.abs(inside - around).max() > 2:
            sys.exit("box at (%d, %d) still shows something: colours %s" % (left, top, np.unique(inside, axis=0)[:4].tolist()))
        before = shot[top + 2:top + h - 2, left + 2:left + w - 2].reshape(-1, 3)
        if np.abs(before - around).max() <= 2:
            sys.exit("box at (%d, %d) showed nothing in %s either" % (left, top, shot_path))


def same(a, b):
    first = np.asarray(Image.open(a).convert("RGBA"))
    second = np.asarray(Image.open(b).convert("RGBA"))
    if first.shape != second.shape or not np.array_equal(first, second):
        sys.exit("%s and %s differ" % (a, b))


def loaded(saved_path, shot_path, values):
    left, top, w, h = box(values)
    saved = Image.open(saved_path).convert("RGB")
    expected = np.asarray(saved.resize((w, h), Image.BOX)).astype(np.int32)
    shown = rgb(shot_path)[top:top + h, left:left + w]
    difference = np.abs(shown - expected).max(axis=2)
    # Colour edges blur differently; flat areas, most of the picture, agree.
    if difference.mean() > 4 or np.percentile(difference, 95) > 24:
        sys.exit("the box differs from the shrunk picture: mean %.2f, 95th percentile %.1f" %
                 (difference.mean(), np.percentile(difference, 95)))


def cleared(before_path, after_path, boxes):
    before, after = rgb(before_path), rgb(after_path)
    background = after[0, 0]
    if np.abs(before[0, 0] - background).max() <= 2:
        sys.exit("the preview still shows in %s: top-left colour %s" % (after_path, background.tolist()))
    for left, top, w, h in boxes:
        inside = after[top:top + h, left:left + w].reshape(-1, 3)
        if np.abs(inside - background).max() > 2:
            sys.exit("box at (%d, %d) still shows something: colours %s" % (left, top, np.unique(inside, axis=0)[:4].tolist()))


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "capture":
        capture(args[0], args[1], [box(args[i:i + 4]) for i in range(2, len(args), 4)])
    elif command == "same":
        same(args[0], args[1])
    elif command == "loaded":
        loaded(args[0], args[1], args[2:6])
    elif command == "cleared":
        cleared(args[0], args[1], [box(args[i:i + 4]) for i in range(2, len(args), 4)])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
