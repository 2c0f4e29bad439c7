#!/usr/bin/env python3
"""Draws what the immediate-mode GUI drawing test paints, with numpy and PIL,
and compares it with the player's capture.

usage: imgui_frame_reference.py FRAME.png
Beside the capture: scene.txt (the values the test's OnGUI paints with, in
GUI points) and the raw texels of the textures it names ("W H filter wrapU
wrapV" then RGBA rows, row 0 at v = 0).

- The clip: its content at local (x, y) lands at (x, y) + clip origin +
  scroll; only pixels whose centres lie inside the clip rectangle are drawn.
- Nine-slices: the rectangle's columns (x0, x0 + left, x1 - right, x1) carry
  u (0, left / w, 1 - right / w, 1), its rows from the bottom (y1, y1 - bottom,
  y0 + top, y0) carry v (0, bottom / h, 1 - top / h, 1), linear in between;
  the texture is sampled as its filter and wrap modes say and blended by its
  alpha over what is there.
- The rounded rectangle: PIL's rounded_rectangle outline at 8 times the
  size, averaged down to coverage.
- The label: PIL's text in DejaVu Sans (the built-in font's file) at the
  font's size, its baseline the font's ascent below the label's top.
Every pixel outside the label must be within 3 levels (the rounded
rectangle's antialiased edge within 48); the label's ink must have its
bounding box and centre within 1.5 pixels of PIL's and its total within 15%.
Prints "frame matches" when all hold."""
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
FONT_SIZE = 16
TOLERANCE = 3
EDGE_TOLERANCE = 48
INK_SHIFT = 1.5
SUPERSAMPLE = 8


def read_scene(folder):
    scene = {'nineslice': []}
    with open(os.path.join(folder, 'scene.txt')) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            key, values = words[0], words[1:]
            if key == 'pixels-per-point':
                scene[key] = float(values[0])
            elif key == 'clip':
                scene[key] = [float(v) for v in values[:6]]
            elif key == 'nineslice':
                scene[key].append(([float(v) for v in values[:4]], [int(v) for v in values[4:8]], values[8]))
            elif key == 'rounded':
                scene[key] = [float(v) for v in values]
            elif key == 'label':
                scene[key] = ([float(v) for v in values[:4]], ' '.join(values[4:]))
    return scene


def read_texels(path):
    with open(path, 'rb') as f:
        header = f.readline().split()
        w, h, filt, wrap_u, wrap_v = (int(v) for v in header)
        data = np.frombuffer(f.read(), dtype=np.uint8).reshape(h, w, 4).astype(float) / 255.0
    return data, filt, wrap_u, wrap_v


def wrap(i, n, mode):
    # 0 repeat, anything else clamp.
    return np.mod(i, n) if mode == 0 else np.clip(i, 0, n - 1)


def sample(texels, filt, wrap_u, wrap_v, u, v):
    h, w = texels.shape[:2]
    if filt == 0:
        x = wrap(np.floor(u * w).astype(int), w, wrap_u)
        y = wrap(np.floor(v * h).astype(int), h, wrap_v)
        return texels[y, x]
    tu, tv = u * w - 0.5, v * h - 0.5
    x0, y0 = np.floor(tu).astype(int), np.floor(tv).astype(int)
    fx, fy = (tu - x0)[..., None], (tv - y0)[..., None]
    xa, xb = wrap(x0, w, wrap_u), wrap(x0 + 1, w, wrap_u)
    ya, yb = wrap(y0, h, wrap_v), wrap(y0 + 1, h, wrap_v)
    top = texels[ya, xa] * (1 - fx) + texels[ya, xb] * fx
    bottom = texels[yb, xa] * (1 - fx) + texels[yb, xb] * fx
    return top * (1 - fy) + bottom * fy


def snap(v):
    return np.floor(v + 0.5)


def blend(image, colour, alpha, mask):
    a = (alpha * mask)[..., None]
    image[:] = np.rint(colour * 255.0 * a + image * (1 - a))


def main(png):
    folder = os.path.dirname(png)
    frame = np.asarray(Image.open(png).convert('RGB')).astype(float)
    height, width = frame.shape[:2]
    scene = read_scene(folder)
    ppp = scene['pixels-per-point']
    cx, cy, cw, ch, sx, sy = scene['clip']
    ox, oy = cx + sx, cy + sy
    # GUI-local coordinates of every pixel centre, and the clip's mask.
    py, px = np.mgrid[0:height, 0:width].astype(float)
    gx, gy = (px + 0.5) / ppp - ox, (py + 0.5) / ppp - oy
    ax, ay = gx + ox, gy + oy
    inside = ((ax >= cx) & (ax < cx + cw) & (ay >= cy) & (ay < cy + ch)).astype(float)

    background = frame[5, 5].copy()
    expected = np.empty_like(frame)
    expected[:] = background

    for (x, y, w, h), (left, right, top, bottom), name in scene['nineslice']:
        texels, filt, wrap_u, wrap_v = read_texels(os.path.join(folder, name))
        th, tw = texels.shape[:2]
        x0, y0, x1, y1 = snap(x), snap(y), snap(x + w), snap(y + h)
        xs = [x0, snap(x0 + left), snap(x1 - right), x1]
        us = [0.0, left / tw, 1.0 - right / tw, 1.0]
        ys = [y0, snap(y0 + top), snap(y1 - bottom), y1]
        vs = [1.0, 1.0 - top / th, bottom / th, 0.0]
        covered = ((gx >= x0) & (gx < x1) & (gy >= y0) & (gy < y1)).astype(float)
        u = np.interp(gx, xs, us)
        v = np.interp(gy, ys, vs)
        texel = sample(texels, filt, wrap_u, wrap_v, u, v)
        blend(expected, texel[..., :3], texel[..., 3], covered * inside)

    rx, ry, rw, rh = scene['rounded'][:4]
    widths = scene['rounded'][4:8]
    radius = scene['rounded'][8]
    colour = np.array(scene['rounded'][12:15]) / 255.0
    s = SUPERSAMPLE * ppp
    big = Image.new('L', (int(width * SUPERSAMPLE), int(height * SUPERSAMPLE)), 0)
    ImageDraw.Draw(big).rounded_rectangle(
        [(rx + ox) * s, (ry + oy) * s, (rx + rw + ox) * s - 1, (ry + rh + oy) * s - 1],
        radius=radius * s, outline=255, width=int(widths[0] * s))
    ring = np.asarray(big, dtype=float).reshape(height, SUPERSAMPLE, width, SUPERSAMPLE).mean(axis=(1, 3)) / 255.0
    blend(expected, colour, ring, inside)
    edge = (ring > 0.02) & (ring < 0.98)

    (lx, ly, lw, lh), text = scene['label']
    face = ImageFont.truetype(FONT, int(FONT_SIZE * ppp))
    ascent = face.getmetrics()[0]
    ink_image = Image.new('L', (width, height), 0)
    ImageDraw.Draw(ink_image).text(((lx + ox) * ppp, (ly + oy) * ppp + ascent), text, font=face, fill=255,
                                   anchor='ls')
    ink = np.asarray(ink_image, dtype=float) / 255.0 * inside
    blend(expected, np.ones(3), ink, np.ones_like(ink))
    label_box = np.zeros((height, width), bool)
    lx0, ly0 = int((lx + ox) * ppp) - 4, int((ly + oy) * ppp) - 4
    lx1, ly1 = int((lx + lw + ox) * ppp) + 4, int((ly + lh + oy) * ppp) + 4
    label_box[ly0:ly1, lx0:lx1] = True

    diff = np.abs(frame - expected).max(axis=-1)
    limit = np.where(edge, EDGE_TOLERANCE, TOLERANCE)
    wrong = (diff > limit) & ~label_box
    print('pixels outside the label over tolerance: %d (largest difference %d)'
          % (int(wrong.sum()), int(diff[~label_box].max())))
    if wrong.any():
        ys, xs = np.nonzero(wrong)
        for y, x in list(zip(ys, xs))[:8]:
            print('  (%d, %d): frame %s, expected %s' % (x, y, frame[y, x].astype(int), expected[y, x].astype(int)))

    # The label's ink as the frame shows it (over the plain background) against PIL's.
    shown = np.clip((frame[..., 1] - background[1]) / (255.0 - background[1]), 0, 1) * label_box
    drawn = ink * label_box

    def measure(c):
        ys, xs = np.nonzero(c > 0.25)
        if len(ys) == 0:
            return None
        total = c.sum()
        return (xs.min(), ys.min(), xs.max(), ys.max(), float((c * px).sum() / total), float((c * py).sum() / total),
                float(total))
    got, want = measure(shown), measure(drawn)
    if got is None or want is None:
        print('label ink missing: frame %s, PIL %s' % (got, want))
        return 1
    print('label ink box (%d, %d)-(%d, %d) centre (%.2f, %.2f) total %.1f' % got)
    print('PIL ink box   (%d, %d)-(%d, %d) centre (%.2f, %.2f) total %.1f' % want)
    placed = all(abs(a - b) <= INK_SHIFT for a, b in zip(got[:6], want[:6]))
    amount = abs(got[6] - want[6]) <= 0.15 * want[6]
    same = not wrong.any() and placed and amount
    print('frame matches' if same else 'frame differs')
    return 0 if same else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
