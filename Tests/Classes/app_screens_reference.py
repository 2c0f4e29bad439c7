#!/usr/bin/env python3
"""Checks what the app's screens showed and wrote in a whole-player run.

  splash PNG                 every pixel is the splash colour
  cards PNG NUMBER:VELOCITY.. tesseract reads each meter's number and
                             velocity on one of the two cards
  count PNG                  tesseract reads "Points: 3" on the point screen
  rows PNG W H Y:LABEL..     tesseract reads LABEL and a number in the row
                             W x H points centred at (0, Y), y up
  reports FOLDER FRAMES      the point report (3 points) and the time report,
                             whose sample count is the whole seconds of
                             FRAMES float32 frame steps of 1/60 s summed in
                             numpy (one frame either way allowed), both
                             passing check_reports.py
Exits 1 with what differs."""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageOps

HERE = os.path.dirname(os.path.abspath(__file__))
SPLASH = np.array([0.9 * 255, 0.5 * 255, 0.1 * 255])
# Boxes in capture pixels (left, top, right, bottom) of the 1125 x 2436
# screen, three pixels a point: the cards at points (0, 230) and (0, 80)
# from the centre, y up, 340 x 140; the point count at (0, 300), 340 x 46.
CARDS = [(52, 318, 1072, 738), (52, 768, 1072, 1188)]
COUNT_BOX = (52, 249, 1072, 387)


def ocr(image, box):
    crop = ImageOps.invert(image.crop(box).convert("L"))
    crop = crop.resize((crop.width * 2, crop.height * 2))
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        crop.save(f.name)
        return subprocess.run(["tesseract", f.name, "stdout", "--psm", "6"], capture_output=True, text=True).stdout


def splash(png):
    pixels = np.asarray(Image.open(png).convert("RGB")).astype(int)
    off = np.abs(pixels - SPLASH).max(axis=2) > 3
    if off.any():
        ys, xs = np.nonzero(off)
        print("%d pixels are not the splash colour, first at (%d, %d): %s" % (off.sum(), xs[0], ys[0], pixels[ys[0], xs[0]]))
        return 1
    return 0


def cards(png, expected):
    image = Image.open(png).convert("RGB")
    texts = [ocr(image, box) for box in CARDS]
    missing = []
    for pair in expected:
        number, velocity = pair.split(":")
        if not any(number in t and velocity in t for t in texts):
            missing.append(pair)
    if missing:
        print("not read: %s; tesseract read %r" % (missing, texts))
        return 1
    return 0


def count(png):
    text = ocr(Image.open(png).convert("RGB"), COUNT_BOX)
    if "Points: 3" not in text:
        print("tesseract read %r" % text)
        return 1
    return 0


def rows(png, width, height, expected):
    image = Image.open(png).convert("RGB")
    errors = []
    for pair in expected:
        y, label = pair.split(":", 1)
        top = (406 - float(y) - float(height) / 2) * 3
        left = (187.5 - float(width) / 2) * 3
        box = tuple(int(round(v)) for v in (left, top, left + float(width) * 3, top + float(height) * 3))
        text = ocr(image, box)
        if label not in text or not any(c.isdigit() for c in text):
            errors.append("row at %s: no %r with a number in %r" % (y, label, text))
    for e in errors:
        print(e)
    return 1 if errors else 0


def whole_seconds(frames):
    elapsed = np.float32(0)
    step = np.float32(1.0 / 60.0)
    for _ in range(frames):
        elapsed = np.float32(elapsed + step)
    return int(elapsed)


def reports(folder, frames):
    names = sorted(n for n in os.listdir(folder) if n.endswith(".txt"))
    reports = [n for n in names if not n.startswith("_")]
    errors = []
    if len(reports) != 2 or any("_" + r not in names for r in reports):
        print("files %s" % names)
        return 1
    prefix = reports[0].split("-")[0]
    if prefix not in ("54321", "123456") or any(not r.startswith(prefix + "-00") for r in reports):
        errors.append("names %s" % reports)
    point, timed = (os.path.join(folder, r) for r in reports)
    point_text = open(point, encoding="utf-8").read()
    time_text = open(timed, encoding="utf-8").read()
    if not point_text.startswith("Point averaging\n") or "\nPoints: 3\n" not in point_text:
        errors.append("point report %r" % point_text[:200])
    if not any("\nDevice name: %s\n" % name in point_text for name in ("A?<b>B", "../x/y")):
        errors.append("the name is not carried: %r" % point_text[:200])
    allowed = {whole_seconds(frames + d) for d in (-1, 0, 1)}
    stated = [l for l in time_text.split("\n") if l.startswith("Samples: ")]
    if not time_text.startswith("Time averaging\n") or not stated or int(stated[0][9:]) not in allowed:
        errors.append("time report counts %s, numpy %s" % (stated, sorted(allowed)))
    for path, kind in ((point, "point"), (timed, "time")):
        companion = os.path.join(folder, "_" + os.path.basename(path))
        result = subprocess.run([sys.executable, os.path.join(HERE, "..", "Scripts", "App", "check_reports.py"), path, companion, kind],
                                capture_output=True, text=True)
        if result.returncode != 0:
            errors.append("%s: %s" % (kind, result.stdout))
    for e in errors:
        print(e)
    return 1 if errors else 0


def main():
    mode = sys.argv[1]
    if mode == "splash":
        return splash(sys.argv[2])
    if mode == "cards":
        return cards(sys.argv[2], sys.argv[3:])
    if mode == "count":
        return count(sys.argv[2])
    if mode == "rows":
        return rows(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    if mode == "reports":
        return reports(sys.argv[2], int(sys.argv[3]))
    print("unknown mode %s" % mode)
    return 2


if __name__ == "__main__":
    sys.exit(main())
