#!/usr/bin/env python3
"""Checks a photo the photo screen saved in a whole-player run.

  camera PHOTO STILL FW FH ANGLE
      the photo is the screen's 1125 x 2436, and outside the readings panel
      (also where the capture and back buttons are) it is the still picture
      as the camera films it (stretched to its FW x FH frame), kept in
      proportion over the whole screen and turned by -ANGLE degrees, as PIL
      fits it
  overlay PHOTO LINE
      tesseract reads the panel's lines: velocity, volume flow, temperature,
      wet bulb, dew point, humidity, each with the reading line's field
  audio MIX SOURCE TICK...
      the mix holds the source sound (sox's decode, brought to the mix's rate
      by numpy with the mixer's linear interpolation in 32.32 fixed point)
      once per TICK, each starting at a mixer block within two blocks of its
      tick, and nothing else
Exits 1 with what differs."""
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageOps

W, H = 1125, 2436
POINT = 3.0
# The scene's boxes in points from the screen's centre, y up: (x, y, w, h).
PANEL = (-40, 290, 280, 200)
CAPTURE = (0, -300, 100, 60)
BACK = (-130, -333, 90, 50)
# The fill of the screen by the preview: the canvas scales 375 x 812 points
# to the screen; the preview's rect envelopes it at the frame's ratio.
SCREEN_POINTS = (375.0, 812.0)


def box(rect, margin=0):
    x, y, w, h = rect
    left = (SCREEN_POINTS[0] / 2 + x - w / 2) * POINT
    top = (SCREEN_POINTS[1] / 2 - y - h / 2) * POINT
    return (int(left) - margin, int(top) - margin, int(left + w * POINT) + margin, int(top + h * POINT) + margin)


def expected_camera(still, fw, fh, angle):
    # The camera's frame: the picture stretched to its size.
    frame = still.convert("RGB").resize((fw, fh), Image.BILINEAR)
    ratio = float(np.float32(fw) / np.float32(fh))
    pw, ph = SCREEN_POINTS
    # Envelope parent: the rect covers the screen at that ratio.
    rw, rh = (ph * ratio, ph) if ph * ratio >= pw else (pw, pw / ratio)
    rw, rh = rw * POINT, rh * POINT
    # A screen pixel back through the turn (Euler z -angle: clockwise on the
    # screen for a positive angle) into the rect, then into the frame.
    t = np.radians(angle)
    c, s = np.cos(t), np.sin(t)
    cx, cy = W / 2.0, H / 2.0
    # The screen offset (dx, dy) of a point of the rect at offset (a, b), both
    # y down, is (a, b) turned clockwise by the angle: (a, b) = (c dx + s dy,
    # -s dx + c dy), then u = a / rw + 0.5 and v = b / rh + 0.5 of the frame.
    ax, ay = c / rw * fw, s / rw * fw
    bx, by = -s / rh * fh, c / rh * fh
    coeffs = (ax, ay, fw * 0.5 - ax * cx - ay * cy, bx, by, fh * 0.5 - bx * cx - by * cy)
    return frame.transform((W, H), Image.AFFINE, coeffs, resample=Image.BILINEAR)


def camera(photo_path, still_path, fw, fh, angle):
    photo = Image.open(photo_path)
    if photo.size != (W, H) or photo.format != "PNG":
        return "the photo is %s %s, not a PNG of %d x %d" % (photo.format, photo.size, W, H)
    got = np.asarray(photo.convert("RGBA"))[:, :, :3].astype(int)
    want = np.asarray(expected_camera(Image.open(still_path), int(fw), int(fh), float(angle))).astype(int)
    diff = np.abs(got - want).max(axis=2)
    mask = np.ones((H, W), bool)
    l, t, r, b = box(PANEL, 6)
    mask[max(t, 0):b, max(l, 0):r] = False
    problems = []
    # Resampling differs from PIL's only along the picture's colour edges.
    inside = diff[mask]
    far = float((inside > 40).mean())
    mean = float(inside.mean())
    if mean > 2.0 or far > 0.01:
        problems.append("camera region: mean %.2f, %.4f of pixels off by more than 40" % (mean, far))
    for name, rect in (("capture", CAPTURE), ("back", BACK)):
        l, t, r, b = box(rect)
        part = diff[t:b, l:r]
        if float(part.mean()) > 4.0 or float((part > 40).mean()) > 0.02:
            problems.append("%s button's place: mean %.2f, %.4f off by more than 40" % (name, float(part.mean()), float((part > 40).mean())))
    return "; ".join(problems)


def overlay(photo_path, line):
    photo = Image.open(photo_path).convert("RGBA")
    rgb = np.asarray(photo)[:, :, :3]
    # White glyphs on the dark panel: black on white for tesseract.
    l, t, r, b = box(PANEL)
    crop = rgb[t:b, l:r]
    text = (crop.min(axis=2) > 170)
    image = Image.fromarray(np.where(text, 0, 255).astype(np.uint8))
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        image.save(f.name)
        read = subprocess.run(["tesseract", f.name, "stdout", "--psm", "6"], capture_output=True, text=True).stdout
    fields = line.split(",")
    rows = [("Velocity", fields[6]), ("Volume flow", fields[7]), ("Temperature", fields[8]), ("Wet bulb", fields[11]),
            ("Dew point", fields[12]), ("Humidity", fields[9])]
    lines = [x.strip() for x in read.splitlines() if x.strip()]
    at = 0
    for label, value in rows:
        while at < len(lines) and not (lines[at].startswith(label) and value in lines[at]):
            at += 1
        if at == len(lines):
            return "no line %s %s after the earlier ones in %r" % (label, value, read)
        at += 1
    return ""


def audio(mix_path, source, ticks):
    import scipy.io.wavfile as w
    rate, d = w.read(mix_path)
    src_rate = int(subprocess.check_output(["soxi", "-r", source]))
    with tempfile.NamedTemporaryFile(suffix=".f32") as f:
        subprocess.check_call(["sox", source, "-t", "f32", f.name])
        src = np.fromfile(f.name, dtype=np.float32).reshape(-1, 2)
    step = int(round(src_rate / rate * 2 ** 32))
    count = (len(src) * 2 ** 32 + step - 1) // step
    pos = np.arange(count, dtype=np.uint64) * np.uint64(step)
    idx = (pos >> np.uint64(32)).astype(np.int64)
    frac = ((pos & np.uint64(0xFFFFFFFF)).astype(np.float32) * np.float32(1 / 2 ** 32))[:, None]
    padded = np.vstack([src, np.zeros((1, 2), np.float32)])
    a, b = padded[idx], padded[idx + 1]
    ref = a + (b - a) * frac
    lead = int(np.nonzero(np.abs(ref).max(axis=1) > 0)[0][0])
    ticks = [int(t) for t in ticks]
    # Each start: the block at or after its tick that best explains the mix
    # together with the others, searched within two blocks.
    starts = []
    model = np.zeros_like(d)
    loud = np.nonzero(np.abs(d).max(axis=1) > 0)[0]
    if len(loud) == 0:
        return "the mix is silent"
    first = int(loud[0]) - lead
    for i, tick in enumerate(ticks):
        if i == 0:
            start = first
        else:
            best = None
            for cand in range((tick - 2048) // 1024 * 1024, tick + 2049, 1024):
                trial = model.copy()
                end = min(len(d), cand + count)
                trial[cand:end] += ref[:end - cand]
                err = float(np.abs(d[:cand + count] - trial[:cand + count]).max())
                if best is None or err < best[0]:
                    best = (err, cand)
            start = best[1]
        if abs(start - tick) > 2048:
            return "clip %d starts at %d, tick %d" % (i, start, tick)
        end = min(len(d), start + count)
        model[start:end] += ref[:end - start]
        starts.append(start)
    err = float(np.abs(d - model).max())
    if err > 1e-4:
        return "the mix strays %.3g from the clips at %s" % (err, starts)
    return ""


def main():
    kind = sys.argv[1]
    if kind == "camera":
        problem = camera(*sys.argv[2:7])
    elif kind == "overlay":
        problem = overlay(sys.argv[2], sys.argv[3])
    elif kind == "audio":
        problem = audio(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        problem = "unknown check " + kind
    if problem:
        print(problem)
        sys.exit(1)


if __name__ == "__main__":
    main()
