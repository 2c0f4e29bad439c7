#!/usr/bin/env python3
"""Which sky face each pixel of a capture shows, from the camera's matrices.

usage: skybox_reference.py FRAME.png YAW PITCH
The camera sits at the origin turned by yaw degrees about y after pitch
degrees about x (its forward axis +z, up +y), with a vertical field of view of
60 degrees and the aspect of the frame, near 0.3 and far 1000. Its
world-to-camera matrix (z negated) and projection are built here and every
pixel centre is unprojected from the far plane into a world direction; the
sky face is the one of the direction's largest component (+z, -z, +x, -x, +y,
-y). Every pixel further than one pixel from a face edge must have that
face's colour within 3 levels per channel; each face the camera sees must
cover some pixels. Prints the counts and exits 1 when the frame differs."""
import sys

import numpy as np
from PIL import Image

FACES = [(220, 40, 40), (40, 200, 60), (40, 60, 220), (230, 210, 40), (210, 50, 200), (50, 210, 210)]


def rotation(yaw, pitch):
    y, p = np.radians(yaw), np.radians(pitch)
    ry = np.array([[np.cos(y), 0, np.sin(y)], [0, 1, 0], [-np.sin(y), 0, np.cos(y)]])
    rx = np.array([[1, 0, 0], [0, np.cos(p), -np.sin(p)], [0, np.sin(p), np.cos(p)]])
    return ry @ rx


def perspective(fov, aspect, near, far):
    f = 1.0 / np.tan(np.radians(fov) / 2.0)
    return np.array([[f / aspect, 0, 0, 0], [0, f, 0, 0],
                     [0, 0, (far + near) / (near - far), 2 * far * near / (near - far)], [0, 0, -1, 0]])


def view_rays(w, h, yaw, pitch):
    """The world direction through each pixel centre, unprojected from the far plane."""
    camera_to_world = np.eye(4)
    camera_to_world[:3, :3] = rotation(yaw, pitch)
    world_to_camera = np.diag([1.0, 1.0, -1.0, 1.0]) @ np.linalg.inv(camera_to_world)
    clip_to_world = np.linalg.inv(perspective(60.0, w / h, 0.3, 1000.0) @ world_to_camera)
    ys, xs = np.mgrid[0:h, 0:w]
    ndc = np.stack([(xs + 0.5) / w * 2 - 1, 1 - (ys + 0.5) / h * 2, np.ones((h, w)), np.ones((h, w))], axis=-1)
    far = ndc @ clip_to_world.T
    return far[..., :3] / far[..., 3:]


def main():
    image = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(np.int64)
    h, w, _ = image.shape
    direction = view_rays(w, h, float(sys.argv[2]), float(sys.argv[3]))
    axis = np.argmax(np.abs(direction), axis=-1)
    sign = np.take_along_axis(direction, axis[..., None], axis=-1)[..., 0] < 0
    # Faces in order +z, -z, +x, -x, +y, -y.
    face = np.where(axis == 0, 2 + sign, np.where(axis == 1, 4 + sign, sign.astype(np.int64)))
    padded = np.pad(face, 1, mode='edge')
    interior = np.ones((h, w), dtype=bool)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            interior &= padded[1 + dy:1 + dy + h, 1 + dx:1 + dx + w] == face
    expected = np.array(FACES)[face]
    error = np.abs(image - expected).max(axis=-1)
    bad = interior & (error > 3)
    seen = sorted(set(face[interior].ravel().tolist()))
    print("faces seen %s, interior pixels %d, wrong %d, largest error %d" %
          (seen, int(interior.sum()), int(bad.sum()), int(error[interior].max())))
    if bad.any():
        ys_bad, xs_bad = np.nonzero(bad)
        for y, x in list(zip(ys_bad, xs_bad))[:10]:
            print("pixel (%d, %d): %s, face %d %s" % (x, y, image[y, x].tolist(), face[y, x], FACES[face[y, x]]))
        sys.exit(1)
    if len(seen) < 3:
        print("expected three faces in view")
        sys.exit(1)


if __name__ == "__main__":
    main()
