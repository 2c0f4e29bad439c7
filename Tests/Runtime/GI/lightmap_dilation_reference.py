"""Dilation and box downsampling of a meta-pass image, written from the rule:
an uncovered texel (alpha 0) takes, over the in-image 3 x 3 block around it
(only texels of its own chart when a mask is given), the alpha-weighted mean
colour and the mean alpha of its covered neighbours; covered texels are kept;
a texel without covered neighbours keeps what the other buffer held. Then each
2 x 2 block is averaged. All sums in float32, neighbours taken row by row.

argv: KIND W H DILATE DOWNSAMPLE INPUT MASK OUTPUT
KIND "rgba8" (4 bytes a texel) or "half" (4 little-endian float16); MASK a file
of W x H little-endian uint32 chart indices, or "-"; OUTPUT gets the result.
"""
import sys

import numpy as np


def dilate(src, dst, mask, kind):
    h, w, _ = src.shape
    if kind == "rgba8":
        a = src[:, :, 3].astype(np.float32) / np.float32(255)
        c = src[:, :, :3].astype(np.float32) / np.float32(255)
        covered = src[:, :, 3] > 0
    else:
        a = src[:, :, 3].astype(np.float32)
        c = src[:, :, :3].astype(np.float32)
        covered = a > 0
    own = src[:, :, 3] != 0 if kind == "rgba8" else a != 0
    n = np.zeros((h, w), np.float32)
    sa = np.zeros((h, w), np.float32)
    sc = np.zeros((h, w, 3), np.float32)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            ys = slice(max(0, -dy), h - max(0, dy))
            xs = slice(max(0, -dx), w - max(0, dx))
            ny = slice(max(0, dy), h - max(0, -dy))
            nx = slice(max(0, dx), w - max(0, -dx))
            take = np.ones((ys.stop - ys.start, xs.stop - xs.start), bool)
            if mask is not None:
                take = mask[ny, nx] == mask[ys, xs]
            na = np.where(take, a[ny, nx], np.float32(0))
            nc = covered[ny, nx] & take
            sa[ys, xs] += na
            n[ys, xs] += nc.astype(np.float32)
            sc[ys, xs] += np.where(nc[:, :, None], na[:, :, None] * c[ny, nx], np.float32(0))
    out = dst.copy()
    write = (~own) & (n > 0.5)
    with np.errstate(divide="ignore", invalid="ignore"):
        col = sc / sa[:, :, None]
        alpha = sa / n
    if kind == "rgba8":
        out[:, :, :3] = np.where(write[:, :, None], np.trunc(col * np.float32(255)), out[:, :, :3])
        out[:, :, 3] = np.where(write, np.trunc(alpha * np.float32(255)), out[:, :, 3])
    else:
        out[:, :, :3] = np.where(write[:, :, None], col.astype(np.float16), out[:, :, :3])
        out[:, :, 3] = np.where(write, alpha.astype(np.float16), out[:, :, 3])
    out[own] = src[own]
    return out


def downsample(img, kind):
    h, w, _ = img.shape
    # Whole 2 x 2 blocks only: an odd last row or column is dropped.
    h, w = h - h % 2, w - w % 2
    blocks = [img[0:h:2, 0:w:2], img[0:h:2, 1:w:2], img[1:h:2, 0:w:2], img[1:h:2, 1:w:2]]
    if kind == "rgba8":
        total = sum(b.astype(np.uint32) for b in blocks)
        return (total // 4).astype(np.uint8)
    total = blocks[0].astype(np.float32)
    for b in blocks[1:]:
        total = total + b.astype(np.float32)
    return (total * np.float32(0.25)).astype(np.float16)


def main():
    kind, w, h, dilations, downsamples, source, mask_path, output = sys.argv[1:9]
    w, h, dilations, downsamples = int(w), int(h), int(dilations), int(downsamples)
    dtype = np.uint8 if kind == "rgba8" else np.dtype("<f2")
    img = np.fromfile(source, dtype=dtype).reshape(h, w, 4)
    mask = None if mask_path == "-" else np.fromfile(mask_path, dtype="<u4").reshape(h, w)
    first, second = img.copy(), np.zeros_like(img)
    for _ in range(dilations):
        first, second = dilate(first, second, mask, kind), first
    for _ in range(downsamples):
        first = downsample(first, kind)
    first.astype(dtype).tofile(output)


main()
