#!/usr/bin/env python3
# Builds the app's folder with the engine's splash shown first, runs the
# headless player on it and checks its frames: the splash background outside
# the logo, the logo in the middle once faded in, and the first scene held
# back until the fade.
import os
import shutil
import subprocess
import sys

from PIL import Image

BACKGROUND = (35, 31, 32)


def run(player, app, frames, shots=None, every=1):
    args = [player, "--headless", "--bundle", app, "--frames", str(frames)]
    if shots is not None:
        args += ["--screenshot", shots, "--screenshot-every", str(every)]
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    text = result.stdout.decode(errors="replace")
    if result.returncode != 0:
        print(text)
        raise SystemExit("player exited with %d" % result.returncode)
    return text


def close(a, b, tolerance=3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def main():
    builder, player, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    app = os.path.join(work, "app")
    subprocess.run([builder, "--engine-splash", app], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    failures = 0

    shots = os.path.join(work, "shots")
    os.makedirs(shots)
    run(player, app, 60, shots, 5)
    early = Image.open(os.path.join(shots, "frame-00005.png")).convert("RGB")
    w, h = early.size
    for x, y in ((2, 2), (w - 3, 2), (2, h - 3), (w - 3, h - 3), (w // 2, h // 4), (w // 2, 3 * h // 4)):
        if not close(early.getpixel((x, y)), BACKGROUND):
            print("frame 5: (%d, %d) is %r, not the splash background" % (x, y, early.getpixel((x, y))))
            failures += 1
    # At one second the logo has faded in: its faces in the middle are lighter.
    second = Image.open(os.path.join(shots, "frame-00060.png")).convert("RGB")
    middle = [second.getpixel((w // 2 + dx, h // 2 + dy)) for dx in range(-40, 41, 4) for dy in range(-40, 41, 4)]
    if max(sum(p) for p in middle) < 3 * 120:
        print("frame 60: no logo in the middle, brightest %r" % max(middle, key=sum))
        failures += 1
    if not close(second.getpixel((2, 2)), BACKGROUND):
        print("frame 60: corner is %r" % (second.getpixel((2, 2)),))
        failures += 1

    # The scene's scripts log from their first frame: not before the fade.
    held = run(player, app, 100)
    if "OnVorlaStartScan" in held:
        print("the first scene ran within the splash's logo stage")
        failures += 1
    after = run(player, app, 200)
    if "OnVorlaStartScan" not in after:
        print("the first scene never ran after the splash")
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
