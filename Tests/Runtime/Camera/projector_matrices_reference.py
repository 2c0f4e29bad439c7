# The four projector matrices from the products that define them, for a
# projector at a position with a rotation about y (degrees): prints the
# projector, distance, clip and frustum matrices, column-major, 16 floats each.
import sys
import numpy as np

px, py, pz, yaw, fov, aspect, near, far, ortho, size = map(float, sys.argv[1:11])

def translate(x, y, z):
    m = np.eye(4); m[:3, 3] = (x, y, z); return m

def scale(x, y, z):
    return np.diag([x, y, z, 1.0])

a = np.radians(yaw)
rot = np.eye(4)
rot[0, 0], rot[0, 2], rot[2, 0], rot[2, 2] = np.cos(a), np.sin(a), -np.sin(a), np.cos(a)
world_to_local = np.linalg.inv(translate(px, py, pz) @ rot)

if ortho:
    l, r, b, t = -size * aspect, size * aspect, -size, size
    p = np.array([[2 / (r - l), 0, 0, -(r + l) / (r - l)],
                  [0, 2 / (t - b), 0, -(t + b) / (t - b)],
                  [0, 0, -2 / (far - near), -(far + near) / (far - near)],
                  [0, 0, 0, 1]])
else:
    c = 1 / np.tan(np.radians(fov) / 2)
    p = np.array([[c / aspect, 0, 0, 0], [0, c, 0, 0],
                  [0, 0, (near + far) / (near - far), 2 * near * far / (near - far)], [0, 0, -1, 0]])
depth_to_x = np.eye(4); depth_to_x[0] = (0, 0, 1, 0)
k = 1 / (far - near)
matrices = [translate(0.5, 0.5, 0) @ p @ scale(1, 1, -1) @ scale(0.5, 0.5, 1) @ world_to_local,
            depth_to_x @ scale(1 / far, 1 / far, 1 / far) @ world_to_local,
            depth_to_x @ scale(k, k, k) @ translate(-near, -near, -near) @ world_to_local,
            p @ scale(1, 1, -1) @ world_to_local]
print(" ".join("%.9g" % v for m in matrices for v in m.T.reshape(-1)))
