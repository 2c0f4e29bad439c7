"""The frame's text ink against a PIL drawing of the same glyphs: the ink is
read inside the drawing's box widened by 12 px, against the background of a
ring around the drawn glyphs; each side counts within 1 px of the other."""

import numpy as np
from scipy import ndimage


def compare(frame, reference):
    """Returns None when the frame shows no ink, else a dict with the box
    (x0, y0 to x1, y1, exclusive), the frame's ink and the drawing cropped to the box, and the
    two shares within 1 px. Prints the figures the tests read."""
    height, width = reference.shape
    ys, xs = np.nonzero(reference)
    margin = 12
    y0, y1 = max(ys.min() - margin, 0), min(ys.max() + margin + 1, height)
    x0, x1 = max(xs.min() - margin, 0), min(xs.max() + margin + 1, width)
    box = frame[y0:y1, x0:x1]
    want = reference[y0:y1, x0:x1]
    ring = ~ndimage.binary_dilation(want, iterations=4)
    background = np.median(box[ring], axis=0)
    shown = np.clip((box - background) / np.maximum(255.0 - background, 1.0), 0.0, 1.0).min(axis=-1)
    ink = shown >= 0.5
    if not ink.any():
        print('no ink in the frame')
        return None
    near_want = ndimage.binary_dilation(want, structure=np.ones((3, 3), bool))
    near_ink = ndimage.binary_dilation(ink, structure=np.ones((3, 3), bool))
    ink_ok = float(np.mean(near_want[ink]))
    want_ok = float(np.mean(near_ink[want]))
    print('frame ink %d pixels, %.4f within 1 px of PIL; PIL ink %d pixels, %.4f within 1 px of the frame' %
          (int(ink.sum()), ink_ok, int(want.sum()), want_ok))
    return {'x0': x0, 'y0': y0, 'x1': x1, 'y1': y1, 'ink': ink, 'want': want, 'ink_ok': ink_ok, 'want_ok': want_ok}
