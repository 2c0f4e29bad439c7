#!/usr/bin/env python3
"""Compares the captured 'H' of the distance-field font with PIL's 'H' of the
same file at the same size.

usage: richtext_glyph_reference.py FOLDER
FOLDER holds frame-00003.png and pen.txt (the pen's x and the baseline's y in
canvas units, origin at the screen's centre and y up, then the pixel size).
The frame's ink is where the white glyph covers at least half of a pixel over
the frame's own background; PIL's is where its rendering is at least half on.
Exits 1 unless at least 98 % of each mask's pixels lie within one pixel of
the other mask ("glyph matches")."""
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from scipy import ndimage

FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
SHARE = 0.98


def main(folder):
    frame = np.asarray(Image.open(folder + '/frame-00003.png').convert('RGB')).astype(float)
    height, width = frame.shape[:2]
    with open(folder + '/pen.txt') as f:
        x, y, size = (float(v) for v in f.read().split())
    reference = Image.new('L', (width, height), 0)
    pen = (width / 2.0 + x, height / 2.0 - y)
    ImageDraw.Draw(reference).text(pen, 'H', font=ImageFont.truetype(FONT, int(size)), fill=255, anchor='ls')
    expected = np.asarray(reference) >= 128
    ys, xs = np.nonzero(expected)
    if len(ys) == 0:
        print('nothing drawn by PIL')
        return 1
    margin = 12
    y0, y1 = max(ys.min() - margin, 0), min(ys.max() + margin + 1, height)
    x0, x1 = max(xs.min() - margin, 0), min(xs.max() + margin + 1, width)
    box = frame[y0:y1, x0:x1]
    want = expected[y0:y1, x0:x1]
    # The background is the frame around the box's unlit pixels; white ink covers it.
    ring = ~ndimage.binary_dilation(want, iterations=4)
    background = np.median(box[ring], axis=0)
    shown = np.clip((box - background) / np.maximum(255.0 - background, 1.0), 0.0, 1.0).min(axis=-1)
    ink = shown >= 0.5
    if not ink.any():
        print('no ink in the frame')
        return 1
    near_want = ndimage.binary_dilation(want, structure=np.ones((3, 3), bool))
    near_ink = ndimage.binary_dilation(ink, structure=np.ones((3, 3), bool))
    ink_ok = float(np.mean(near_want[ink]))
    want_ok = float(np.mean(near_ink[want]))
    print('frame ink %d pixels, %.4f within 1 px of PIL; PIL ink %d pixels, %.4f within 1 px of the frame' %
          (int(ink.sum()), ink_ok, int(want.sum()), want_ok))
    same = ink_ok >= SHARE and want_ok >= SHARE
    print('glyph matches' if same else 'glyph differs')
    return 0 if same else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
