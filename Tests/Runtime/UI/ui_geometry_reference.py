"""What a canvas's geometry job should write, computed with numpy from a
scene given as JSON on stdin: elements with their mesh channels, an element
matrix built from translation, rotation about z and uniform scale, colours.

Prints one line per written vertex: position, normal, colour bytes, UV0,
UV1, tangent (the layout of channel flags 25), then one line of indices."""
import json
import sys

import numpy as np


def srgb_to_linear(c):
    c = np.asarray(c, dtype=np.float64)
    return np.where(c <= 0.04045, c / 12.92,
                    np.where(c < 1.0, ((c + 0.055) / 1.055) ** 2.4, np.where(c == 1.0, 1.0, c ** 2.2)))


def element_matrix(e):
    a = np.radians(e["angle"])
    s = e["scale"]
    m = np.identity(4)
    m[:3, :3] = np.array([[np.cos(a), -np.sin(a), 0], [np.sin(a), np.cos(a), 0], [0, 0, 1]]) * s
    m[:3, 3] = e["translation"]
    return m


def main():
    scene = json.load(sys.stdin)
    linear = scene["linear"]
    canvas_alpha = np.floor(scene["canvasAlpha"] * 255 + 0.5) / 255
    rows, indices = [], []
    written = 0
    for e in scene["elements"]:
        m = element_matrix(e)
        m3 = m[:3, :3]
        tint = np.array(e["color"], dtype=np.float64)
        if linear:
            tint[:3] = srgb_to_linear(tint[:3])
        tint[3] *= canvas_alpha * e.get("inheritedAlpha", 1.0)
        n = len(e["positions"])
        for v in range(n):
            p = m3 @ np.array(e["positions"][v]) + m[:3, 3]
            normal = m3 @ np.array(e["normals"][v]) if "normals" in e else np.array([0.0, 0.0, -1.0])
            rgba = np.array(e["colors"][v], dtype=np.float64) / 255 if "colors" in e else np.ones(4)
            if linear:
                rgba[:3] = srgb_to_linear(rgba[:3])
            byte = np.floor(np.clip(rgba * tint, 0, 1) * 255 + 0.5)
            uv0 = e["uv0"][v]
            uv1 = e["uv1"][v] if "uv1" in e else [0.0, 0.0]
            if "tangents" in e:
                t = e["tangents"][v]
                tangent = list(m3 @ np.array(t[:3])) + [t[3]]
            else:
                tangent = [1.0, 0.0, 0.0, -1.0]
            rows.append(list(p) + list(normal) + list(byte) + list(uv0) + list(uv1) + tangent)
        indices += [written + i for i in e["indices"]]
        written += n
    for r in rows:
        print(" ".join("%.6f" % x for x in r))
    print(" ".join(str(i) for i in indices))


main()
