#!/usr/bin/env python3
"""Compares a captured run drawn in two faces with PIL's drawing of the same
characters from the two font files, each glyph at the pen fontTools'
advances of its own face give.

usage: richtext_fallback_reference.py FOLDER
FOLDER holds frame-00003.png and run.txt: a line with the first pen's x,
the baseline's y in canvas units (origin at the screen's centre, y up) and
the pixel size; a line with the text; a line with one letter per character,
R for the regular face and B for the bold one. Ink is where the white text
covers at least half of a pixel over the frame's own background, and where
PIL's rendering is at least half on. Exits 1 unless at least 98 % of each
mask's pixels lie within one pixel of the other mask and every glyph's ink
box lies within one pixel of PIL's ("run matches")."""
import sys

import numpy as np
from fontTools.ttLib import TTFont
from PIL import Image, ImageDraw, ImageFont

import richtext_ink

FONTS = {'R': '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf',
         'B': '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf'}
SHARE = 0.98


def main(folder):
    frame = np.asarray(Image.open(folder + '/frame-00003.png').convert('RGB')).astype(float)
    height, width = frame.shape[:2]
    with open(folder + '/run.txt') as f:
        first, text, faces = f.read().split('\n')[:3]
    x, y, size = (float(v) for v in first.split())
    pen = width / 2.0 + x
    baseline = height / 2.0 - y
    reference = np.zeros((height, width), bool)
    boxes = []
    for ch, face_key in zip(text, faces):
        face = TTFont(FONTS[face_key])
        cmap, hmtx, em = face.getBestCmap(), face['hmtx'].metrics, face['head'].unitsPerEm
        font = ImageFont.truetype(FONTS[face_key], int(size))
        glyph = Image.new('L', (width, height), 0)
        ImageDraw.Draw(glyph).text((pen, baseline), ch, font=font, fill=255, anchor='ls')
        mask = np.asarray(glyph) >= 128
        if mask.any():
            ys, xs = np.nonzero(mask)
            boxes.append((ch, xs.min(), ys.min(), xs.max(), ys.max()))
        reference |= mask
        pen += hmtx[cmap[ord(ch)]][0] * size / em
    seen = richtext_ink.compare(frame, reference)
    if seen is None:
        return 1
    x0, y0, ink, want = seen['x0'], seen['y0'], seen['ink'], seen['want']
    ink_ok, want_ok = seen['ink_ok'], seen['want_ok']
    boxes_ok = True
    for ch, bx0, by0, bx1, by1 in boxes:
        # The frame's ink inside PIL's box widened by 3 px.
        sx0, sy0 = bx0 - x0 - 3, by0 - y0 - 3
        window = ink[max(sy0, 0):by1 - y0 + 4, max(sx0, 0):bx1 - x0 + 4]
        wy, wx = np.nonzero(window)
        if len(wy) == 0:
            boxes_ok = False
            print('%s box (%d, %d, %d, %d): no ink' % (ch, bx0, by0, bx1, by1))
            continue
        got = (wx.min() + max(sx0, 0) + x0, wy.min() + max(sy0, 0) + y0, wx.max() + max(sx0, 0) + x0, wy.max() + max(sy0, 0) + y0)
        print('%s box PIL (%d, %d, %d, %d), frame (%d, %d, %d, %d)' % ((ch, bx0, by0, bx1, by1) + got))
        if max(abs(a - b) for a, b in zip(got, (bx0, by0, bx1, by1))) > 1:
            boxes_ok = False
    same = ink_ok >= SHARE and want_ok >= SHARE and boxes_ok
    print('run matches' if same else 'run differs')
    return 0 if same else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
