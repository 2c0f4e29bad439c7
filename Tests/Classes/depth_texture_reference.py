#!/usr/bin/env python3
"""Ray-traces the camera depth textures of a sphere with numpy and compares a read-back.

usage: depth_texture_reference.py FILE.raw --depth|--depth-normals NEAR FAR
       depth_texture_reference.py FRAME.png --linear NEAR FAR [X Y Z]
FILE.raw: "W H\\n" then W x H RGBA bytes, bottom row first; FRAME.png, a
capture, top row first. The camera sits at
the origin looking down +z (field of view 60, aspect W / H, near and far
planes NEAR and FAR); a sphere of radius 1 at (0, 0, 4), or (X, Y, Z).
--depth: the depth texture copied into colour, every channel the window
depth of OpenGL, (ndc z + 1) / 2 with ndc z = (f + n) / (f - n) - 2 f n / ((f - n) z);
1 where no sphere is.
--depth-normals: xy the view-space normal (view z points back at the
camera) as n.xy / (n.z + 1) / 1.7777 * 0.5 + 0.5, zw the view depth over FAR as
z + w / 255; (0.5, 0.5, 1, 1) where no sphere is.
--linear: every colour channel the view depth over FAR, 1 where no sphere
is.
Inside the silhouette (rays passing the centre closer than 0.95) the values
must match within 3 levels (2 for --linear, the facets' 0.004 and rounding,
the mean under 1) (depth within 0.004 of FAR for the depth-normals:
the facets of the 24-ring, 48-segment sphere mesh lie up to 0.004 inside the
sphere, more along the rays near its rim), outside it (farther than 1.05)
the cleared value within 1 level. The texture
may be stored either way up; the normals tell which. Exits 1 on a difference."""
import sys

import numpy as np



def main():
    path, kind, near, far = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
    centre = np.array([float(v) for v in sys.argv[5:8]]) if len(sys.argv) > 5 else np.array([0.0, 0.0, 4.0])
    if kind == '--linear':
        from PIL import Image
        image = np.asarray(Image.open(path).convert('RGB')).astype(np.float64)[::-1]
        h, w, _ = image.shape
    else:
        with open(path, 'rb') as f:
            w, h = (int(v) for v in f.readline().split())
            image = np.frombuffer(f.read(), dtype=np.uint8).reshape(h, w, 4).astype(np.float64)
    tan = np.tan(np.radians(30.0))
    ys, xs = np.mgrid[0:h, 0:w]
    ndc_x = (xs + 0.5) / w * 2.0 - 1.0
    ndc_y = (ys + 0.5) / h * 2.0 - 1.0  # row 0 at the bottom
    rays = np.stack([ndc_x * tan * w / h, ndc_y * tan, np.ones_like(ndc_x)], axis=-1)
    rays /= np.linalg.norm(rays, axis=-1, keepdims=True)
    along = rays @ centre
    closest = np.linalg.norm(rays * along[..., None] - centre, axis=-1)
    inside = closest < 0.95
    outside = closest > 1.05
    t = along - np.sqrt(np.maximum(1.0 - closest ** 2, 0.0))
    p = rays * t[..., None]
    z = p[..., 2]
    if kind == '--linear':
        expected = np.where(inside, z / far * 255.0, 255.0)
        error = np.abs(image - expected[..., None]).max(axis=-1)
        print('linear depth: pixels %d max %.1f mean %.2f; background max %.1f' %
              (inside.sum(), error[inside].max(), error[inside].mean(), error[outside].max()))
        return 0 if (inside.sum() > 10000 and error[inside].max() <= 2.0 and error[inside].mean() < 1.0 and
                     error[outside].max() <= 1.0) else 1
    if kind == '--depth':
        ndc_z = (far + near) / (far - near) - 2.0 * far * near / ((far - near) * z)
        expected = np.where(inside, (ndc_z + 1.0) / 2.0 * 255.0, 255.0)
        error = np.abs(image[..., 0] - expected)
        print('depth: pixels %d max %.1f mean %.2f; background max %.1f' %
              (inside.sum(), error[inside].max(), error[inside].mean(), error[outside].max()))
        return 0 if inside.sum() > 10000 and error[inside].max() <= 3.0 and error[outside].max() <= 1.0 else 1
    n = (p - centre)
    n /= np.linalg.norm(n, axis=-1, keepdims=True)
    view_n = n * np.array([1.0, 1.0, -1.0])
    enc = view_n[..., :2] / (view_n[..., 2:3] + 1.0) / 1.7777 * 0.5 + 0.5
    results = []
    for flipped in (False, True):
        got = image[::-1] if flipped else image
        normal_error = np.abs(got[..., :2] - enc * 255.0).max(axis=-1)
        depth = (got[..., 2] + got[..., 3] / 255.0) / 255.0
        depth_error = np.abs(depth - z / far)
        cleared = np.abs(got - np.array([127.5, 127.5, 255.0, 255.0])).max(axis=-1)
        results.append((normal_error[inside].max(), depth_error[inside].max(), cleared[outside].max(), flipped))
    normal, depth, cleared, flipped = min(results)
    print('depth-normals%s: pixels %d normal max %.1f levels, depth max %.5f, background max %.1f' %
          (' (stored upside down)' if flipped else '', inside.sum(), normal, depth, cleared))
    return 0 if inside.sum() > 10000 and normal <= 3.0 and depth <= 0.004 and cleared <= 1.0 else 1


if __name__ == '__main__':
    sys.exit(main())
