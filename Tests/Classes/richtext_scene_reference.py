#!/usr/bin/env python3
"""Compares a capture of canvas rich texts with PIL's drawing of the same
texts from the same font file, each glyph at the pen fontTools' advances
give, starting at the top-left corner of the text's rectangle (the first
baseline one ascender below its top).

usage: richtext_scene_reference.py PNG ITEMS
ITEMS has one text a line: left, top (canvas units, origin at the screen's
centre, y up), pixel size, wrapping width (0: one line), face (regular or
bold: DejaVu Sans or DejaVu Sans Bold), look, then the text. A text wider
than its width breaks after the last space that keeps the line within it;
lines follow one line height apart. Looks: plain; underline
(a strip below the baseline from the word's first to its last ink column);
highlight:R,G,B,A (the word's box in that colour over the background, the
text over it); sprite:AT:W:H:X:Y:ADVANCE (after the first AT characters a
W by H sprite, its pixels scaled by the face's ascender over H, drawn X
right of the pen with its top Y above the baseline and moving the pen by
ADVANCE: its top left quarter red, top right green, bottom left blue,
bottom right black, and no pixel of the sheet's yellow decoy anywhere).
Ink is where the white text covers at least half of a pixel
over its own background. Exits 1 unless, for every text, 98 % of each
mask's pixels lie within one pixel of the other mask and every glyph's ink
box lies within one pixel of PIL's, the decorations are there, and the
sprite's box lies within one pixel of numpy's with 98 % of its quarters'
pixels (those more than a pixel from a quarter's edge) in their colours
("scene matches")."""
import sys

import numpy as np
from fontTools.ttLib import TTFont
from PIL import Image, ImageDraw, ImageFont
from scipy import ndimage

FONTS = {'regular': '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf',
         'bold': '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf'}
SHARE = 0.98
WHITE = np.array([255.0, 255.0, 255.0])


def advance(face, text, size):
    cmap, hmtx, em = face.getBestCmap(), face['hmtx'].metrics, face['head'].unitsPerEm
    return sum(hmtx[cmap[ord(ch)]][0] for ch in text) * size / em


def wrap(face, text, size, width):
    """The lines of a greedy word wrap: each as long as fits."""
    if width <= 0:
        return [text]
    lines, line = [], ''
    for word in text.split(' '):
        candidate = word if not line else line + ' ' + word
        if line and advance(face, candidate, size) > width:
            lines.append(line)
            line = word
        else:
            line = candidate
    return lines + [line]


def reference(face, font, text, pen, baseline, size, shape):
    """PIL's mask of the text and each glyph's ink box."""
    height, width = shape
    mask = np.zeros(shape, bool)
    boxes = []
    for ch in text:
        glyph = Image.new('L', (width, height), 0)
        ImageDraw.Draw(glyph).text((pen, baseline), ch, font=font, fill=255, anchor='ls')
        m = np.asarray(glyph) >= 128
        if m.any():
            ys, xs = np.nonzero(m)
            boxes.append((xs.min(), ys.min(), xs.max(), ys.max()))
        mask |= m
        pen += advance(face, ch, size)
    return mask, boxes


def compare(name, frame, want, boxes, background, ink_colour, rows=None):
    """Masks and glyph boxes of one text; its ink mask over the frame."""
    ys, xs = np.nonzero(want)
    margin = 12
    height, width = want.shape
    y0, y1 = max(ys.min() - margin, 0), min(ys.max() + margin + 1, height)
    x0, x1 = max(xs.min() - margin, 0), min(xs.max() + margin + 1, width)
    box = frame[y0:y1, x0:x1]
    span = np.maximum(np.abs(ink_colour - background), 1.0)
    channels = np.abs(ink_colour - background) > 40
    shown = ((box - background) / np.where(ink_colour >= background, span, -span))[..., channels].mean(axis=-1)
    ink = np.zeros(want.shape, bool)
    ink[y0:y1, x0:x1] = shown >= 0.5
    if rows is not None:
        # The glyphs alone: a decoration below them is checked on its own.
        keep = np.zeros(want.shape, bool)
        keep[rows[0]:rows[1], :] = True
        ink &= keep
        want = want & keep
    if not ink.any():
        print('%s: no ink in the frame' % name)
        return False, ink
    near_want = ndimage.binary_dilation(want, structure=np.ones((3, 3), bool))
    near_ink = ndimage.binary_dilation(ink, structure=np.ones((3, 3), bool))
    ink_ok = float(np.mean(near_want[ink]))
    want_ok = float(np.mean(near_ink[want]))
    print('%s: frame ink %d pixels, %.4f within 1 px of PIL; PIL ink %d pixels, %.4f within 1 px of the frame' %
          (name, int(ink.sum()), ink_ok, int(want.sum()), want_ok))
    same = ink_ok >= SHARE and want_ok >= SHARE
    for bx0, by0, bx1, by1 in boxes:
        window = ink[max(by0 - 3, 0):by1 + 4, max(bx0 - 3, 0):bx1 + 4]
        wy, wx = np.nonzero(window)
        if len(wy) == 0:
            print('%s: glyph box (%d, %d, %d, %d): no ink' % (name, bx0, by0, bx1, by1))
            same = False
            continue
        got = (wx.min() + max(bx0 - 3, 0), wy.min() + max(by0 - 3, 0), wx.max() + max(bx0 - 3, 0), wy.max() + max(by0 - 3, 0))
        if max(abs(a - b) for a, b in zip(got, (bx0, by0, bx1, by1))) > 1:
            print('%s: glyph box PIL (%d, %d, %d, %d), frame (%d, %d, %d, %d)' % ((name, bx0, by0, bx1, by1) + got))
            same = False
    return same, ink


QUARTERS = {'red': (255, 0, 0), 'green': (0, 255, 0), 'blue': (0, 0, 255), 'black': (0, 0, 0)}
DECOY = np.array([255.0, 255.0, 0.0])


def check_sprite(name, frame, box, grey):
    """The sprite's quarters where its box (left, top, right, bottom in
    pixels, y down) puts them, and no decoy colour near it."""
    left, top, right, bottom = box
    height, width = frame.shape[:2]
    ys, xs = np.mgrid[0:height, 0:width] + 0.5
    middle_x, middle_y = (left + right) / 2, (top + bottom) / 2
    expected = {'red': (xs < middle_x) & (ys < middle_y), 'green': (xs >= middle_x) & (ys < middle_y),
                'blue': (xs < middle_x) & (ys >= middle_y), 'black': (xs >= middle_x) & (ys >= middle_y)}
    inside = (xs > left) & (xs < right) & (ys > top) & (ys < bottom)
    ok = True
    # Pixels of any quarter's colour, around the box.
    y0, y1 = max(int(top) - 30, 0), min(int(bottom) + 30, height)
    x0, x1 = max(int(left) - 30, 0), min(int(right) + 30, width)
    window = frame[y0:y1, x0:x1]
    coloured = np.zeros(window.shape[:2], bool)
    for colour in QUARTERS.values():
        coloured |= np.all(np.abs(window - np.array(colour, float)) <= 40, axis=-1)
    cy, cx = np.nonzero(coloured)
    if len(cy) == 0:
        print('%s: no sprite in the frame' % name)
        return False
    got = (cx.min() + x0, cy.min() + y0, cx.max() + x0 + 1, cy.max() + y0 + 1)
    print('%s: sprite box numpy (%.1f, %.1f, %.1f, %.1f), frame (%d, %d, %d, %d)' % ((name,) + tuple(box) + got))
    if max(abs(a - b) for a, b in zip(got, box)) > 1:
        ok = False
    for quarter, colour in QUARTERS.items():
        region = inside & expected[quarter]
        core = ndimage.binary_erosion(region, iterations=2)
        pixels = frame[core]
        share = float(np.mean(np.all(np.abs(pixels - np.array(colour, float)) <= 40, axis=-1))) if len(pixels) else 0.0
        print('%s: sprite %s quarter %.4f of %d pixels' % (name, quarter, share, len(pixels)))
        if share < SHARE:
            ok = False
    decoy = int(np.sum(np.all(np.abs(window - DECOY) <= 60, axis=-1)))
    if decoy:
        print('%s: %d pixels of the sheet\'s decoy colour' % (name, decoy))
        ok = False
    return ok


def main(png, items):
    frame = np.asarray(Image.open(png).convert('RGB')).astype(float)
    height, width = frame.shape[:2]
    # The frame's own background, from its corner.
    grey = np.median(frame[:40, :40].reshape(-1, 3), axis=0)
    ok = True
    with open(items) as f:
        lines = [l.rstrip('\n') for l in f if l.strip()]
    for line in lines:
        left, top, size, wrap_width, style, look, text = line.split(' ', 6)
        left, top, size, wrap_width = float(left), float(top), float(size), float(wrap_width)
        face = TTFont(FONTS[style])
        em = face['head'].unitsPerEm
        ascent, descent, gap = face['hhea'].ascent, face['hhea'].descent, face['hhea'].lineGap
        font = ImageFont.truetype(FONTS[style], int(size))
        pen = width / 2.0 + left
        first = height / 2.0 - top + ascent * size / em
        want, boxes = np.zeros((height, width), bool), []
        sprite = None
        if look.startswith('sprite:'):
            at, sw, sh, sx, sy, sa = (float(v) for v in look.split(':')[1:])
            at = int(at)
            scale = ascent * size / em / sh
            start = pen + advance(face, text[:at], size)
            sprite = (start + sx * scale, first - sy * scale, start + (sx + sw) * scale, first - sy * scale + sh * scale)
            pieces = [(text[:at], pen), (text[at:], start + sa * scale)]
        else:
            pieces = [(part, pen) for part in wrap(face, text, size, wrap_width)]
        for k, (part, part_pen) in enumerate(pieces):
            line = 0 if sprite is not None else k
            m, b = reference(face, font, part, part_pen, first + line * (ascent - descent + gap) * size / em, size, (height, width))
            want |= m
            boxes += b
        baseline = first
        name = repr(text)
        background, ink_colour = grey, WHITE
        if look.startswith('highlight:'):
            r, g, b, a = (float(v) for v in look.split(':')[1].split(','))
            colour, alpha = np.array([r, g, b]), a / 255.0
            background = grey * (1 - alpha) + colour * alpha
            # Drawn after the glyphs, the highlight lies over them too.
            ink_colour = WHITE * (1 - alpha) + colour * alpha
        rows = (0, int(baseline) + 2) if look == 'underline' else None
        same, ink = compare(name, frame, want, boxes, background, ink_colour, rows)
        ok &= same
        ys, xs = np.nonzero(want)
        ink_left, ink_right = xs.min(), xs.max()
        if look == 'underline':
            # Rows just below the baseline where white spans the word.
            strip_rows = []
            for y in range(int(baseline) + 1, int(baseline + 0.3 * size)):
                row = frame[y, ink_left - 20:ink_right + 21].min(axis=-1) >= (grey.max() + 255) / 2
                if row.any():
                    cols = np.nonzero(row)[0] + ink_left - 20
                    strip_rows.append((y, cols.min(), cols.max(), int(row.sum())))
            full = [r for r in strip_rows if r[3] >= r[2] - r[1] + 1 - 1]
            print('%s: underline rows %s' % (name, [(r[0] - int(baseline), r[1] - ink_left, r[2] - ink_right) for r in strip_rows]))
            spans = [r for r in full if r[1] <= ink_left + 3 and r[2] >= ink_right - 3 and r[1] >= ink_left - 12 and r[2] <= ink_right + 12]
            if not spans or spans[0][0] - baseline > 0.2 * size:
                print('%s: no underline spanning the word just below the baseline' % name)
                ok = False
        if look.startswith('highlight:'):
            # The word's box between the line's ascender and descender, off the glyphs.
            y_top = int(np.ceil(baseline - ascent * size / em)) + 2
            y_bottom = int(baseline - descent * size / em) - 2
            region = np.zeros(want.shape, bool)
            region[y_top:y_bottom, ink_left + 2:ink_right - 1] = True
            region &= ~ndimage.binary_dilation(want | ink, iterations=3)
            got = frame[region]
            close = np.all(np.abs(got - background) <= 12, axis=-1)
            share = float(np.mean(close)) if len(close) else 0.0
            print('%s: highlight %.4f of %d pixels in %s' % (name, share, len(close), background.round().tolist()))
            outside = frame[y_top:y_bottom, ink_right + 16:ink_right + 40].reshape(-1, 3)
            plain = float(np.mean(np.all(np.abs(outside - grey) <= 12, axis=-1)))
            if share < SHARE or plain < SHARE:
                print('%s: highlight missing or spilling (outside %.4f plain)' % (name, plain))
                ok = False
        if sprite is not None:
            ok &= check_sprite(name, frame, sprite, grey)
    print('scene matches' if ok else 'scene differs')
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
