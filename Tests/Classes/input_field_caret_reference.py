#!/usr/bin/env python3
"""Draws the input field's caret or selection highlight with PIL from the
layout the player wrote for the frame, and compares it with the capture.

usage: input_field_caret_reference.py FRAME.png LAYOUT.txt caret [INDEX]
       input_field_caret_reference.py FRAME.png LAYOUT.txt selection [FROM TO]

The layout file holds "field VISIBLE_START CARET SELECT ACTIVE PIXELS_PER_UNIT
CARET_WIDTH", then "line START TOP HEIGHT" per line and "char X WIDTH" per
character of the label's own generator, in generator pixels. The label is a
560 by 100 box whose centre is 240 canvas units above the screen's centre
(one unit is one pixel). The caret is a solid quad of the caret colour
(0, 153, 0) as wide as the caret width; the highlight is the selection colour
(168, 206, 255) at alpha 192/255 over the field's white, under the black
text. INDEX, FROM and TO, when given, are the caret and selection ends the
frame must have. Prints what differs and exits 1 on a mismatch."""
import sys

import numpy as np
from PIL import Image, ImageDraw

LABEL_Y, LABEL_W, LABEL_H = 240.0, 560.0, 100.0
CARET = np.array((0, 153, 0))
ALPHA = 192 / 255.0
HIGHLIGHT = np.array((168, 206, 255)) * ALPHA + 255 * (1 - ALPHA)


def read_layout(path):
    field, lines, chars = None, [], []
    for row in open(path):
        words = row.split()
        if not words:
            continue
        if words[0] == 'field':
            field = [float(w) for w in words[1:]]
        elif words[0] == 'line':
            lines.append((int(words[1]), float(words[2]), float(words[3])))
        elif words[0] == 'char':
            chars.append((float(words[1]), float(words[2])))
    return field, lines, chars


def line_of(position, lines):
    for i in range(len(lines) - 1):
        if lines[i + 1][0] > position:
            return i
    return len(lines) - 1


def to_pixels(left, bottom, right, top, width, height):
    cx, cy = width / 2.0, height / 2.0
    return (cx + left, cy - (LABEL_Y + top), cx + right, cy - (LABEL_Y + bottom))


def quads(field, lines, chars, what):
    start, caret, select, active, ppu, caret_width = field
    if not active or not lines:
        return []
    x_max = LABEL_W / 2
    a, b = max(0, int(caret - start)), max(0, int(select - start))
    if what == 'caret':
        x = chars[a][0] / ppu if a < len(chars) else 0.0
        x = min(x, x_max)
        _, top, h = lines[line_of(a, lines)]
        return [(x, (top - h) / ppu, x + caret_width, top / ppu)]
    first, last = min(a, b), max(a, b) - 1
    line = line_of(first, lines)
    _, top, h = lines[line]
    right = (chars[last][0] + chars[last][1]) / ppu
    if right > x_max or right < -x_max:
        right = x_max
    return [(chars[first][0] / ppu, (top - h) / ppu, right, top / ppu)]


def main(png, layout, what, expected):
    frame = np.asarray(Image.open(png).convert('RGB')).astype(int)
    height, width = frame.shape[:2]
    field, lines, chars = read_layout(layout)
    failed = False
    caret, select = int(field[1]), int(field[2])
    if what == 'caret' and expected and (caret, select) != (expected[0], expected[0]):
        print('caret at %d-%d, expected %d' % (caret, select, expected[0]))
        failed = True
    if what == 'selection' and expected and (min(caret, select), max(caret, select)) != tuple(expected):
        print('selection %d-%d, expected %d-%d' % (caret, select, expected[0], expected[1]))
        failed = True
    drawn = quads(field, lines, chars, what)
    if not drawn:
        print('the layout places no %s' % what)
        return 1
    # The drawing: where the quads are, and a margin of 2 pixels where
    # edges may blend.
    inside = Image.new('L', (width, height), 0)
    near = Image.new('L', (width, height), 0)
    for q in drawn:
        x0, y0, x1, y1 = to_pixels(*q, width, height)
        ImageDraw.Draw(inside).rectangle((x0 + 1, y0 + 1, x1 - 2, y1 - 2), fill=1)
        ImageDraw.Draw(near).rectangle((x0 - 2, y0 - 2, x1 + 2, y1 + 2), fill=1)
    inside = np.asarray(inside).astype(bool)
    near = np.asarray(near).astype(bool)
    box = np.zeros((height, width), dtype=bool)
    x0, y0, x1, y1 = to_pixels(-LABEL_W / 2, -LABEL_H / 2, LABEL_W / 2, LABEL_H / 2, width, height)
    box[int(y0):int(y1), int(x0):int(x1)] = True
    colour = CARET if what == 'caret' else HIGHLIGHT
    close = np.abs(frame - colour).max(axis=2) <= 10
    if what == 'caret':
        wrong = inside & ~close
        if wrong.sum() > 0:
            ys, xs = np.nonzero(wrong)
            print('%d of %d caret pixels differ, first at (%d, %d): %s' %
                  (wrong.sum(), inside.sum(), xs[0], ys[0], frame[ys[0], xs[0]].tolist()))
            failed = True
    else:
        # The black text lies over the highlight and only darkens it: no
        # pixel inside may be lighter than the highlight in any channel (the
        # field's white shows through where nothing is drawn).
        lighter = (frame > HIGHLIGHT + 10).any(axis=2)
        wrong = inside & ~close & lighter
        if wrong.sum() > 0 or (inside & close).sum() < 0.5 * inside.sum():
            ys, xs = np.nonzero(wrong if wrong.sum() else inside & ~close)
            print('%d pixels of the highlight are lighter than it, %d of %d match; first at (%d, %d): %s' %
                  (wrong.sum(), (inside & close).sum(), inside.sum(), xs[0], ys[0], frame[ys[0], xs[0]].tolist()))
            failed = True
    stray = box & ~near & close
    if stray.sum() > 0:
        ys, xs = np.nonzero(stray)
        print('%d pixels of the %s colour outside it, first at (%d, %d)' % (stray.sum(), what, xs[0], ys[0]))
        failed = True
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], [int(v) for v in sys.argv[4:]]))
