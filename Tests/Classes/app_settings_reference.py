#!/usr/bin/env python3
"""Independent references for the app's settings and saved-file screens.

  write-reports FOLDER       writes three reports and their companions in the
                             report writers' names (PREFIX-NNN-YYMMDD.txt and
                             "_" + that name), a stray companion-like file,
                             then prints the reports in os.listdir order
  write-many-reports FOLDER  writes seven reports (prefixes 54321 and 777)
                             whose companions hold six detail rows each, the
                             last "Last row of NAME", then prints the reports
                             in os.listdir order
  read PNG X Y W H TEXT..    tesseract reads every TEXT in the canvas box
                             (centre X, Y up from the canvas centre, W x H),
                             and none of the TEXTs written "!TEXT"
  blank PNG X Y W H          exits 0 when the canvas box holds one colour
                             only, 1 (naming the colours) otherwise
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageOps

# Companion fields: number, name, then the rows the detail view lists.
REPORTS = {
    "54321-000-260307.txt": ["54321", "AN-200", "Date: 2026/3/7", "Points: 3", "Velocity average: 5.25 m/s", "Volume average: 120.5 m3/h"],
    "54321-001-260307.txt": ["54321", "AN-200", "Date: 2026/3/7", "Points: 7", "Velocity average: 6.10 m/s", "Volume average: 140.2 m3/h"],
    "123456-000-260307.txt": ["123456", "AN-300", "Date: 2026/3/7", "Samples: 10"],
}


def write_reports(folder):
    for name, fields in REPORTS.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write("Point averaging\nDevice number: %s\nWritten as %s\n" % (fields[0], name))
        with open(os.path.join(folder, "_" + name), "w", encoding="utf-8") as f:
            f.write(",".join(fields))
    with open(os.path.join(folder, "_notes.txt"), "w", encoding="utf-8") as f:
        f.write("never listed")
    for name in os.listdir(folder):
        if name in REPORTS:
            print(name)
    return 0


def write_many_reports(folder):
    names = ["54321-%03d-260307.txt" % i for i in range(3)] + ["777-%03d-260308.txt" % i for i in range(4)]
    for i, name in enumerate(names):
        prefix = name.split("-")[0]
        fields = [prefix, "AN-200", "Date: 2026/3/%d" % (7 + i), "Points: %d" % (3 + i), "Velocity average: 5.%d0 m/s" % i,
                  "Volume average: 12%d.5 m3/h" % i, "Temperature average: 2%d.5 C" % i, "Last row of " + name]
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write("Point averaging\nDevice number: %s\nWritten as %s\n" % (prefix, name))
        with open(os.path.join(folder, "_" + name), "w", encoding="utf-8") as f:
            f.write(",".join(fields))
    for name in os.listdir(folder):
        if name in names:
            print(name)
    return 0


def read(png, x, y, w, h, texts):
    crop = ImageOps.invert(crop_box(png, x, y, w, h).convert("L"))
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        crop.save(f.name)
        seen = subprocess.run(["tesseract", f.name, "stdout", "--psm", "6"], capture_output=True, text=True).stdout
    missing = [t for t in texts if not t.startswith("!") and t not in seen]
    unwanted = [t[1:] for t in texts if t.startswith("!") and t[1:] in seen]
    if missing or unwanted:
        print("not read: %r; read but not wanted: %r; tesseract read %r" % (missing, unwanted, seen))
        return 1
    return 0


def crop_box(png, x, y, w, h):
    image = Image.open(png).convert("RGB")
    left = int(562.5 + x - w / 2)
    top = int(1218 - y - h / 2)
    return image.crop((left, top, int(left + w), int(top + h)))


def blank(png, x, y, w, h):
    colours = crop_box(png, x, y, w, h).getcolors(1 << 24)
    if len(colours) == 1:
        return 0
    print("%d colours, the most common %r" % (len(colours), sorted(colours, reverse=True)[:4]))
    return 1


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "write-reports":
        return write_reports(sys.argv[2])
    if len(sys.argv) >= 3 and sys.argv[1] == "write-many-reports":
        return write_many_reports(sys.argv[2])
    if len(sys.argv) >= 8 and sys.argv[1] == "read":
        x, y, w, h = (float(v) for v in sys.argv[3:7])
        return read(sys.argv[2], x, y, w, h, sys.argv[7:])
    if len(sys.argv) == 7 and sys.argv[1] == "blank":
        return blank(sys.argv[2], *(float(v) for v in sys.argv[3:7]))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
