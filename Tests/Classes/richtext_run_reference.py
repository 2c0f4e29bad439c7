#!/usr/bin/env python3
"""Compares a captured run of the distance-field font with PIL's drawing of
the same text from the same file, each glyph at the pen fontTools' advances
give.

usage: richtext_run_reference.py FOLDER
FOLDER holds frame-00003.png and run.txt: the first pen's x and the
baseline's y in canvas units (origin at the screen's centre, y up), the
pixel size, then the text. Ink is where the white text covers at least half
of a pixel over the frame's own background, and where PIL's rendering is at
least half on. Exits 1 unless at least 98 % of each mask's pixels lie within
one pixel of the other mask and every glyph's ink box lies within one pixel
of PIL's ("run matches")."""
import sys

import numpy as np
from fontTools.ttLib import TTFont
from PIL import Image, ImageDraw, ImageFont

import richtext_ink

FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
SHARE = 0.98


def main(folder):
    frame = np.asarray(Image.open(folder + '/frame-00003.png').convert('RGB')).astype(float)
    height, width = frame.shape[:2]
    with open(folder + '/run.txt') as f:
        x, y, size, text = f.read().rstrip('\n').split(' ', 3)
    x, y, size = float(x), float(y), float(size)
    face = TTFont(FONT)
    cmap, hmtx, em = face.getBestCmap(), face['hmtx'].metrics, face['head'].unitsPerEm
    font = ImageFont.truetype(FONT, int(size))
    pen = width / 2.0 + x
    baseline = height / 2.0 - y
    reference = np.zeros((height, width), bool)
    boxes = []
    for ch in text:
        glyph = Image.new('L', (width, height), 0)
        ImageDraw.Draw(glyph).text((pen, baseline), ch, font=font, fill=255, anchor='ls')
        mask = np.asarray(glyph) >= 128
        if mask.any():
            ys, xs = np.nonzero(mask)
            boxes.append((xs.min(), ys.min(), xs.max(), ys.max()))
        reference |= mask
        pen += hmtx[cmap[ord(ch)]][0] * size / em
    seen = richtext_ink.compare(frame, reference)
    if seen is None:
        return 1
    x0, y0, ink, want = seen['x0'], seen['y0'], seen['ink'], seen['want']
    ink_ok, want_ok = seen['ink_ok'], seen['want_ok']
    # Each glyph's ink box: the frame's ink inside PIL's box widened by 3 px.
    boxes_ok = True
    for bx0, by0, bx1, by1 in boxes:
        sx0, sy0 = bx0 - x0 - 3, by0 - y0 - 3
        window = ink[max(sy0, 0):by1 - y0 + 4, max(sx0, 0):bx1 - x0 + 4]
        wy, wx = np.nonzero(window)
        if len(wy) == 0:
            boxes_ok = False
            print('glyph box (%d, %d, %d, %d): no ink' % (bx0, by0, bx1, by1))
            continue
        got = (wx.min() + max(sx0, 0) + x0, wy.min() + max(sy0, 0) + y0, wx.max() + max(sx0, 0) + x0, wy.max() + max(sy0, 0) + y0)
        if max(abs(a - b) for a, b in zip(got, (bx0, by0, bx1, by1))) > 1:
            boxes_ok = False
            print('glyph box PIL (%d, %d, %d, %d), frame (%d, %d, %d, %d)' % ((bx0, by0, bx1, by1) + got))
    same = ink_ok >= SHARE and want_ok >= SHARE and boxes_ok
    print('run matches' if same else 'run differs')
    return 0 if same else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
