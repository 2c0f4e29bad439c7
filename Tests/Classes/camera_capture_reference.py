#!/usr/bin/env python3
"""Compares a captured frame of the camera end-to-end test with the movie
frames the camera played, as ffmpeg decodes them and PIL fits them to the
capture's size.

usage: camera_capture_reference.py FRAME.png MOVIE FFMPEG WIDTH HEIGHT FIRST LAST
Decodes the WIDTH by HEIGHT movie's frames FIRST..LAST (indices from 0) to
RGB, resizes each to the capture's width and height (bilinear) and prints one
line per frame: "INDEX MEAN", the mean absolute difference over all channels,
in levels. The test decides which frame matched and whether it is close
enough."""
import subprocess
import sys

import numpy as np
from PIL import Image


def main(path, movie, ffmpeg, movie_width, movie_height, first, last):
    capture = np.asarray(Image.open(path).convert('RGB')).astype(np.int16)
    height, width = capture.shape[:2]
    raw = subprocess.run([ffmpeg, '-nostdin', '-v', 'error', '-i', movie, '-map', '0:v:0',
                          '-vf', 'select=between(n\\,%d\\,%d)' % (first, last), '-vsync', '0',
                          '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], check=True, capture_output=True).stdout
    frame_bytes = movie_width * movie_height * 3
    count = len(raw) // frame_bytes
    if count != last - first + 1:
        print('decoded %d frames, asked for %d' % (count, last - first + 1))
        return 1
    for i in range(count):
        frame = np.frombuffer(raw, np.uint8, frame_bytes, i * frame_bytes).reshape(movie_height, movie_width, 3)
        fitted = np.asarray(Image.fromarray(frame).resize((width, height), Image.BILINEAR)).astype(np.int16)
        print('%d %.3f' % (first + i, float(np.abs(capture - fitted).mean())))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], *(int(v) for v in sys.argv[4:8])))
