#!/usr/bin/env python3
"""Reads a capture of the rich-text controls scene with numpy and PIL.

usage:
  richtext_controls_reference.py PNG world TEXT POINTS LEFT TOP Z UNIT FOV
  richtext_controls_reference.py PNG text X0 Y0 X1 Y1 PIXELS CANDIDATE...

world: a green world text of DejaVu Sans, POINTS high, laid out as PIL and
fontTools give it (no kerning, each glyph at the pen the advances give, the
first baseline one ascender below the container's top-left corner LEFT, TOP
in world units, UNIT world units to a point) on the plane Z units in front
of a camera at the origin looking down +z with a vertical field of view of
FOV degrees. Each glyph's ink box is projected through that camera; the
frame's green ink near it (green over red and blue by at least half of full
green) must span that box within 2 px on every side (the distance-field
shader blunts sharp corners such as the foot of an A by a pixel or two), and no ink may lie
away from the glyphs ("world matches").

text: the dark text inside the canvas box (X0, Y0)-(X1, Y1) (canvas pixels
from the screen's centre, y up) against PIL's drawings of each candidate at
PIXELS px, aligned at their ink boxes' top-left corners; the first candidate
must match best, with at least 95 % of each mask's pixels within one pixel
of the other ("text matches: ...")."""
import math
import sys

import numpy as np
from fontTools.ttLib import TTFont
from PIL import Image, ImageDraw, ImageFont
from scipy import ndimage

FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
TOLERANCE = 2.0
SHARE = 0.95


def world(frame, text, points, left, top, z, unit, fov):
    height, width = frame.shape[:2]
    face = TTFont(FONT)
    cmap, hmtx, em = face.getBestCmap(), face['hmtx'].metrics, face['head'].unitsPerEm
    ascent = face['hhea'].ascent
    # Each glyph's ink box from a large drawing, scaled to points.
    big = 512
    font = ImageFont.truetype(FONT, big)

    def ink_box(ch):
        image = Image.new('L', (3 * big, 3 * big), 0)
        ImageDraw.Draw(image).text((big, 2 * big), ch, font=font, fill=255, anchor='ls')
        ys, xs = np.nonzero(np.asarray(image) >= 128)
        return xs.min() - big, ys.min() - 2 * big, xs.max() + 1 - big, ys.max() + 1 - 2 * big

    t = math.tan(math.radians(fov) / 2)
    aspect = width / height

    def project(x, y):
        return ((x / (z * t * aspect) + 1) / 2 * width, (1 - y / (z * t)) / 2 * height)

    baseline = top - ascent * points / em * unit
    pen = 0.0
    boxes = []
    for ch in text:
        if ch != ' ':
            x0, y0, x1, y1 = ink_box(ch)
            k = points / big * unit
            a = project(left + pen * unit + x0 * k, baseline - y0 * k)
            b = project(left + pen * unit + x1 * k, baseline - y1 * k)
            boxes.append((ch, a[0], a[1], b[0], b[1]))
        pen += hmtx[cmap[ord(ch)]][0] * points / em

    r, g, b = frame[..., 0], frame[..., 1], frame[..., 2]
    ink = (g - np.maximum(r, b)) >= 127.5
    ok = bool(ink.any())
    if not ok:
        print('no green ink in the frame')
    near = np.zeros(ink.shape, bool)
    for ch, x0, y0, x1, y1 in boxes:
        wx0, wy0 = max(int(math.floor(x0)) - 3, 0), max(int(math.floor(y0)) - 3, 0)
        wx1, wy1 = min(int(math.ceil(x1)) + 4, width), min(int(math.ceil(y1)) + 4, height)
        near[wy0:wy1, wx0:wx1] = True
        ys, xs = np.nonzero(ink[wy0:wy1, wx0:wx1])
        if len(ys) == 0:
            print('%r: no ink in (%.1f, %.1f, %.1f, %.1f)' % (ch, x0, y0, x1, y1))
            ok = False
            continue
        got = (xs.min() + wx0, ys.min() + wy0, xs.max() + wx0 + 1, ys.max() + wy0 + 1)
        off = max(abs(p - q) for p, q in zip(got, (x0, y0, x1, y1)))
        print('%r: projected (%.1f, %.1f, %.1f, %.1f), frame (%d, %d, %d, %d), %.2f px off' % ((ch, x0, y0, x1, y1) + got + (off,)))
        ok &= off <= TOLERANCE
    stray = int((ink & ~near).sum())
    print('green ink away from the glyphs: %d pixels' % stray)
    ok &= stray == 0
    print('world matches' if ok else 'world differs')
    return 0 if ok else 1


def mask_of(text, pixels, shape):
    image = Image.new('L', (shape[1], shape[0]), 0)
    font = ImageFont.truetype(FONT, int(round(pixels)))
    ImageDraw.Draw(image).text((pixels, shape[0] - pixels), text, font=font, fill=255, anchor='ls')
    return np.asarray(image) >= 128


def crop(mask):
    ys, xs = np.nonzero(mask)
    return mask[ys.min():ys.max() + 1, xs.min():xs.max() + 1]


def closeness(a, b):
    """Shares of each mask's pixels within one pixel of the other, both
    placed at their top-left corners on one canvas."""
    h, w = max(a.shape[0], b.shape[0]) + 2, max(a.shape[1], b.shape[1]) + 2
    pa, pb = np.zeros((h, w), bool), np.zeros((h, w), bool)
    pa[1:1 + a.shape[0], 1:1 + a.shape[1]] = a
    pb[1:1 + b.shape[0], 1:1 + b.shape[1]] = b
    near_a = ndimage.binary_dilation(pa, structure=np.ones((3, 3), bool))
    near_b = ndimage.binary_dilation(pb, structure=np.ones((3, 3), bool))
    return min(float(np.mean(near_b[pa])), float(np.mean(near_a[pb])))


def text(frame, x0, y0, x1, y1, pixels, candidates):
    height, width = frame.shape[:2]
    left, right = int(round(width / 2 + x0)), int(round(width / 2 + x1))
    top, bottom = int(round(height / 2 - y1)), int(round(height / 2 - y0))
    box = frame[top:bottom, left:right].mean(axis=-1)
    background = np.percentile(box, 90)
    # Dark text over the box's own background: ink where it covers half.
    ink = (background - box) / max(background - 50.0, 1.0) >= 0.5
    if not ink.any():
        print('no ink in the box')
        print('text differs')
        return 1
    shown = crop(ink)
    scores = []
    for candidate in candidates:
        want = crop(mask_of(candidate, pixels, (int(pixels * 3), int(pixels * (len(candidate) + 2)))))
        scores.append(closeness(shown, want))
        print('%r: %.4f (frame ink %dx%d, PIL %dx%d)' % (candidate, scores[-1], shown.shape[1], shown.shape[0], want.shape[1], want.shape[0]))
    best = int(np.argmax(scores))
    ok = best == 0 and scores[0] >= SHARE and all(s < scores[0] for s in scores[1:])
    print(('text matches: %r' if ok else 'text differs: best %r') % candidates[best])
    return 0 if ok else 1


def main(argv):
    frame = np.asarray(Image.open(argv[1]).convert('RGB')).astype(float)
    if argv[2] == 'world':
        return world(frame, argv[3], *(float(v) for v in argv[4:10]))
    x0, y0, x1, y1, pixels = (float(v) for v in argv[3:8])
    return text(frame, x0, y0, x1, y1, pixels, argv[8:])


if __name__ == '__main__':
    sys.exit(main(sys.argv))
