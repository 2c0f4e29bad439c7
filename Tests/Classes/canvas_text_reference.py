#!/usr/bin/env python3
"""Composes python3-freetype's bitmaps of the built-in font's file at the
pens the canvas text test wrote and compares them with the captured frame.

usage: canvas_text_reference.py FOLDER
FOLDER holds frame-00003.png and pens.txt (a line per character: its code,
the pen's x and the baseline's y in canvas units, origin at the screen's
centre and y up). Each glyph is rendered at 16 pixels without hinting (the
font's default mode), overlapping glyphs keep the larger coverage, and the
white text is blended by coverage over the frame's own background.
Prints how many pixels of the text's box (and a margin) differ by more than
8 levels, then the coverage the frame shows against the composition's: its
total and its centre. Exits 1 unless every pixel of the box is within 8
levels ("text matches"); the ink's total and centre say how a mismatch
looks (a blur keeps both, a shift moves the centre)."""
import sys

import freetype
import numpy as np
from PIL import Image

FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
SIZE = 16
MARGIN = 6
TOLERANCE = 8


def main(folder):
    frame = np.asarray(Image.open(folder + '/frame-00003.png').convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    pens = []
    with open(folder + '/pens.txt') as f:
        for line in f:
            if line.strip() and not line.startswith('#'):
                code, x, y = line.split()
                pens.append((chr(int(code)), float(x), float(y)))
    face = freetype.Face(FONT)
    face.set_pixel_sizes(0, SIZE)
    coverage = np.zeros((height, width), dtype=np.uint8)
    for ch, x, y in pens:
        face.load_char(ch, freetype.FT_LOAD_RENDER | freetype.FT_LOAD_NO_HINTING)
        g = face.glyph
        b = g.bitmap
        if not (b.rows and b.width):
            continue
        img = np.array(b.buffer, dtype=np.uint8).reshape(b.rows, b.pitch)[:, :b.width]
        # The pen in pixels: the screen's centre plus canvas units, y down.
        left = int(round(width / 2.0 + x)) + g.bitmap_left
        top = int(round(height / 2.0 - y)) - g.bitmap_top
        area = coverage[top:top + b.rows, left:left + b.width]
        np.maximum(area, img, out=area)
    ys, xs = np.nonzero(coverage)
    if len(ys) == 0:
        print('nothing composed')
        return 1
    y0, y1 = max(ys.min() - MARGIN, 0), min(ys.max() + MARGIN + 1, height)
    x0, x1 = max(xs.min() - MARGIN, 0), min(xs.max() + MARGIN + 1, width)
    box = frame[y0:y1, x0:x1]
    a = coverage[y0:y1, x0:x1].astype(int)[..., None]
    # The background is what the frame shows around the box's uninked pixels.
    background = np.median(box[coverage[y0:y1, x0:x1] == 0], axis=0)
    expected = np.rint(background + (255 - background) * a / 255.0).astype(int)
    wrong = np.any(np.abs(box - expected) > TOLERANCE, axis=-1)
    print('text pixels over %d levels: %d of %d' % (TOLERANCE, int(wrong.sum()), wrong.size))
    # The coverage the frame shows, from its blue channel over the background's.
    shown = np.clip((box[..., 2] - background[2]) / (255.0 - background[2]), 0.0, 1.0)
    composed = a[..., 0] / 255.0
    ys, xs = np.mgrid[0:shown.shape[0], 0:shown.shape[1]]

    def centre(c):
        return (float((c * xs).sum() / c.sum()), float((c * ys).sum() / c.sum()))
    ink, reference = float(shown.sum()), float(composed.sum())
    (cx, cy), (rx, ry) = centre(shown), centre(composed)
    print('ink %.2f of %.2f, centre (%.3f, %.3f) of (%.3f, %.3f)' % (ink, reference, cx, cy, rx, ry))
    same = not wrong.any()
    print('text matches' if same else 'text differs')
    return 0 if same else 1

if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
