"""The GI overlay in a capture against an image made here: the overlay of a
tw x th texture fitted to the screen at the scale (the rule worked out again
below), framed in white one pixel around it, the texture drawn texel for
texel with nearest sampling, the rest of the capture untouched.

With PLAIN.png, a capture of the same scene without the overlay: outside the
frame the two differ only where the object's bounds are drawn, in the
bounds' colour (opaque, so a pixel the line's edge covers in part lies
between the plain pixel and that colour). "same" instead checks that nothing at
all was drawn over the plain capture.

With the chart's rectangle U0 V0 U1 V1 (v downwards in the overlay, as its
texture's rows), the overlay shows it in the chart colour blended by its
alpha over the texels (the GL ES device draws charts filled: it has no
wireframe).

Usage: gi_overlay_reference.py CAPTURE.png TW TH SCALE [PLAIN.png [U0 V0 U1 V1]]
       gi_overlay_reference.py CAPTURE.png same PLAIN.png"""
import sys

import numpy as np
from PIL import Image, ImageDraw


def overlay_size(tw, th, sw, sh, scale):
    if scale <= 0:
        return tw, th
    wmax = int((sw - 10 + 0.5) * scale)
    hmax = int((sh - 10 + 0.5) * scale)
    r = th / tw
    h = min(hmax, int(r * wmax))
    return int(h / r), h


UV_COLOR = np.array([125, 176, 250, 95]) / 255.0


def load(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def main():
    capture = load(sys.argv[1])
    if sys.argv[2] == "same":
        differing = int((capture != load(sys.argv[3])).any(axis=2).sum())
        print("%d pixels differ from the plain capture" % differing)
        return 1 if differing else 0
    tw, th, scale = int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    sh, sw = capture.shape[:2]
    w, h = overlay_size(tw, th, sw, sh, scale)
    # Device viewports count rows from the bottom; the capture from the top.
    top = sh - 5 - h
    frame = capture[top - 1:top + h + 1, 4:4 + w + 2]
    ring = np.concatenate([frame[0], frame[-1], frame[:, 0], frame[:, -1]])
    failures = []
    if np.abs(ring - 255).max() > 2:
        failures.append("frame not white: %s" % (ring[np.abs(ring - 255).max(axis=1) > 2][:4].tolist(),))
    inside = capture[top:top + h, 5:5 + w]
    # The chart's rectangle in overlay pixels, when given.
    chart = np.zeros((h, w, 1))
    if len(sys.argv) > 9:
        u0, v0, u1, v1 = (float(v) for v in sys.argv[6:10])
        image = Image.new("L", (w, h), 0)
        ImageDraw.Draw(image).rectangle([u0 * w, v0 * h, u1 * w - 1, v1 * h - 1], fill=255)
        chart = np.asarray(image)[:, :, None] / 255.0
    alpha = UV_COLOR[3]
    over = UV_COLOR[:3] * 255 * alpha
    # The texels as drawn: the colour at each texel's centre (the chart's
    # blend undone there), scaled back up with nearest sampling.
    cx = ((np.arange(tw) + 0.5) * w / tw).astype(int)
    cy = ((np.arange(th) + 0.5) * h / th).astype(int)
    centres = inside[cy][:, cx].astype(float)
    covered = chart[cy][:, cx]
    texels = np.clip(np.rint(covered * (centres - over) / (1 - alpha) + (1 - covered) * centres), 0, 255)
    expected = np.asarray(Image.fromarray(texels.astype(np.uint8)).resize((w, h), Image.NEAREST)).astype(float)
    expected = chart * (over + expected * (1 - alpha)) + (1 - chart) * expected
    close = (np.abs(inside - expected).max(axis=2) <= 3).mean()
    # Texel edges and the chart's edges may differ by a pixel.
    if close < 0.98:
        failures.append("only %.3f of the overlay matches the texels scaled up" % close)
    outside = capture[sh - 3, 1]
    if np.abs(outside - ring[0]).max() <= 2:
        failures.append("the frame's outside is white too: %s" % (outside.tolist(),))
    if len(sys.argv) > 5:
        plain = load(sys.argv[5])
        changed = (capture != plain).any(axis=2)
        changed[top - 1:top + h + 1, 4:4 + w + 2] = False
        line = UV_COLOR[:3] * 255
        towards = line - plain
        t = np.clip((towards * (capture - plain)).sum(axis=2) / np.maximum((towards * towards).sum(axis=2), 1), 0, 1)
        mixed = plain + t[:, :, None] * towards
        wrong = changed & (np.abs(capture - mixed).max(axis=2) > 4)
        full = changed & (np.abs(capture - line).max(axis=2) <= 2)
        if not full.any():
            failures.append("no pixel outside the overlay has the bounds' colour")
        # Where a line crosses the object's own edge three colours meet.
        if wrong.sum() > 0.02 * changed.sum():
            ys, xs = np.nonzero(wrong)
            failures.append("%d changed pixels are not the bounds' colour over the plain one, e.g. %s at (%d, %d)"
                            % (len(ys), capture[ys[0], xs[0]].tolist(), xs[0], ys[0]))
    print("overlay %dx%d at (5, 5) of %dx%d; texels %s" % (w, h, sw, sh, texels.astype(int).reshape(-1, 3)[:4].tolist()))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
