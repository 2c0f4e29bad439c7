#!/usr/bin/env python3
"""Compares captured canvas texts with PIL's drawing of them from the same
font files. Each text is laid out here on its own: glyphs at the pens
fontTools' advances and 'kern' pairs give, lines broken after the last space
that keeps every glyph within the rectangle's width, the first baseline one
ascender below the rectangle's top and each further line one line height
(ascender - descender + line gap) lower. <b> and </b> switch to the bold
face.

usage: richtext_lines_reference.py FOLDER
FOLDER holds frame-00003.png and layout.txt: one text a line, as the
rectangle's left and top in canvas units (origin at the screen's centre, y
up), its width, the pixel size, then the text. Ink is where the white text
covers at least half of a pixel over the frame's own background, and where
PIL's rendering is at least half on. Exits 1 unless at least 98 % of each
mask's pixels lie within one pixel of the other mask and every glyph's ink
box lies within one pixel of PIL's ("lines N match", N the lines drawn)."""
import sys

import numpy as np
from fontTools.ttLib import TTFont
from PIL import Image, ImageDraw, ImageFont
from scipy import ndimage

import richtext_ink

FACES = {False: '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', True: '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf'}
SHARE = 0.98


class Face:
    def __init__(self, path, size):
        f = TTFont(path)
        self.cmap, self.hmtx, self.em = f.getBestCmap(), f['hmtx'].metrics, f['head'].unitsPerEm
        self.pairs = f['kern'].kernTables[0].kernTable if 'kern' in f else {}
        hhea = f['hhea']
        self.scale = size / self.em
        self.ascender = hhea.ascent * self.scale
        self.line_height = (hhea.ascent - hhea.descent + hhea.lineGap) * self.scale
        self.pil = ImageFont.truetype(path, int(size))

    def advance(self, ch):
        return self.hmtx[self.cmap[ord(ch)]][0] * self.scale

    def kern(self, a, b):
        return self.pairs.get((self.cmap[ord(a)], self.cmap[ord(b)]), 0) * self.scale


def glyphs(text):
    """(character, bold) for the text's characters outside tags."""
    out, bold, i = [], False, 0
    while i < len(text):
        for tag, value in (('<b>', True), ('</b>', False)):
            if text.startswith(tag, i):
                bold, i = value, i + len(tag)
                break
        else:
            out.append((text[i], bold))
            i += 1
    return out


def lay_out(chars, faces, width):
    """Lines of (character, bold, pen x): a glyph past the width moves the
    line's last space-ended run onto the next line."""
    lines, line, pen, last_break = [], [], 0.0, -1
    i = 0
    while i < len(chars):
        ch, bold = chars[i]
        face = faces[bold]
        if ch != ' ' and pen + face.advance(ch) > width + 0.0001 and last_break >= 0:
            lines.append(line[:last_break + 1])
            i = line[last_break][3] + 1
            line, pen, last_break = [], 0.0, -1
            continue
        line.append((ch, bold, pen, i))
        if ch == ' ':
            last_break = len(line) - 1
        pen += face.advance(ch)
        if i + 1 < len(chars) and chars[i + 1][1] == bold:
            pen += face.kern(ch, chars[i + 1][0])
        i += 1
    lines.append(line)
    return lines


def main(folder):
    frame = np.asarray(Image.open(folder + '/frame-00003.png').convert('RGB')).astype(float)
    height, width = frame.shape[:2]
    reference = np.zeros((height, width), bool)
    # Which glyph each reference pixel belongs to (1 up), and each glyph's box.
    owner = np.zeros((height, width), np.int32)
    boxes = []
    drawn = 0
    with open(folder + '/layout.txt') as f:
        rows = [row.rstrip('\n') for row in f if row.strip()]
    for row in rows:
        left, top, box_width, size, text = row.split(' ', 4)
        left, top, box_width, size = float(left), float(top), float(box_width), float(size)
        faces = {b: Face(path, size) for b, path in FACES.items()}
        lines = lay_out(glyphs(text), faces, box_width)
        baseline = top - faces[False].ascender
        for line in lines:
            for ch, bold, pen, _ in line:
                if ch == ' ':
                    continue
                glyph = Image.new('L', (width, height), 0)
                ImageDraw.Draw(glyph).text((width / 2.0 + left + pen, height / 2.0 - baseline), ch, font=faces[bold].pil, fill=255,
                                           anchor='ls')
                mask = np.asarray(glyph) >= 128
                if mask.any():
                    ys, xs = np.nonzero(mask)
                    boxes.append((ch, xs.min(), ys.min(), xs.max(), ys.max()))
                    owner[mask] = len(boxes)
                reference |= mask
            baseline -= faces[False].line_height
            drawn += 1
    seen = richtext_ink.compare(frame, reference)
    if seen is None:
        return 1
    x0, y0, x1, y1 = seen['x0'], seen['y0'], seen['x1'], seen['y1']
    ink, want = seen['ink'], seen['want']
    ink_ok, want_ok = seen['ink_ok'], seen['want_ok']
    # Each glyph's ink box: the frame's ink inside PIL's box widened by 3 px
    # that lies nearer to this glyph's PIL ink than to any other's, so that
    # kerned neighbours do not widen it.
    nearest = ndimage.distance_transform_edt(owner[y0:y1, x0:x1] == 0, return_distances=False, return_indices=True)
    nearest_owner = owner[y0:y1, x0:x1][nearest[0], nearest[1]]
    boxes_ok = True
    for g, (ch, bx0, by0, bx1, by1) in enumerate(boxes):
        sx0, sy0 = bx0 - x0 - 3, by0 - y0 - 3
        mine = ink & (nearest_owner == g + 1)
        window = mine[max(sy0, 0):by1 - y0 + 4, max(sx0, 0):bx1 - x0 + 4]
        wy, wx = np.nonzero(window)
        if len(wy) == 0:
            boxes_ok = False
            print('%s box (%d, %d, %d, %d): no ink' % (ch, bx0, by0, bx1, by1))
            continue
        got = (wx.min() + max(sx0, 0) + x0, wy.min() + max(sy0, 0) + y0, wx.max() + max(sx0, 0) + x0, wy.max() + max(sy0, 0) + y0)
        if max(abs(a - b) for a, b in zip(got, (bx0, by0, bx1, by1))) > 1:
            boxes_ok = False
            print('%s box PIL (%d, %d, %d, %d), frame (%d, %d, %d, %d)' % ((ch, bx0, by0, bx1, by1) + got))
    same = ink_ok >= SHARE and want_ok >= SHARE and boxes_ok
    print(('lines %d match' % drawn) if same else ('lines %d differ' % drawn))
    return 0 if same else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
