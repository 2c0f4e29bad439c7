"""The GI kit stand-in's equations in numpy, read from the data files as the
README lays them out, iterated the same number of updates as the test ran.

argv: FOLDER RADIOSITYHASH PROBESETHASH OUTPUTS
OUTPUTS is a text file of "key value..." lines written by the test: the
lights ("directional DX DY DZ R G B", "point PX PY PZ RANGE R G B", "spot PX
PY PZ DX DY DZ RANGE OUTER INNER R G B", angles in radians), the falloff
table (16 values), environment, scales, update count, the irradiance words it
read (row by row), the input lighting the inspection copy gave (three floats
per point) and the probe coefficients; optionally the albedo image
("albedo W H" then W × H × 4 bytes) and emission ("emission W H" then W × H
× 3 floats), sampled at each point's texel of "caw". Prints "ok" or what differs; exits 1 on
a difference above 1 %.
"""
import struct
import sys

import numpy as np


def read(folder, hash_, ext):
    with open(f"{folder}/{hash_[:2]}/{hash_}.{ext}", "rb") as f:
        return f.read()


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += struct.calcsize("<" + fmt)
        return values

    def array(self, fmt, count):
        values = np.frombuffer(self.data, dtype={"I": "<u4", "f": "<f4"}[fmt], count=count, offset=self.pos)
        self.pos += 4 * count
        return values


def read_iws(data):
    r = Reader(data)
    magic, solver = r.take("Ii")
    r.take("16s")
    count, aw, ah = r.take("Iii")
    points = np.frombuffer(data, dtype="<f4", count=count * 9, offset=r.pos).reshape(count, 9).astype(np.float64)
    return points[:, 0:3], points[:, 3:6], points[:, 6:9]


def read_vis(data):
    length, magic, count = struct.unpack_from("<III", data, 0)
    return np.frombuffer(data, dtype="<f4", count=count, offset=12).astype(np.float64)


def read_rsc(data):
    r = Reader(data)
    r.take("Ii16s")
    n, w, h, aw, ah, ffcount, texcount = r.take("IiiiiII")
    ffstart = r.array("I", n + 1)
    ff = np.frombuffer(data, dtype=[("p", "<u4"), ("w", "<f4")], count=ffcount, offset=r.pos)
    r.pos += 8 * ffcount
    texstart = r.array("I", w * h + 1)
    tex = np.frombuffer(data, dtype=[("p", "<u4"), ("w", "<f4")], count=texcount, offset=r.pos)
    F = np.zeros((n, n))
    for i in range(n):
        for e in range(ffstart[i], ffstart[i + 1]):
            F[i, ff["p"][e]] += ff["w"][e]
    T = np.zeros((w * h, n))
    for t in range(w * h):
        for e in range(texstart[t], texstart[t + 1]):
            T[t, tex["p"][e]] += tex["w"][e]
    return w, h, F, T


def read_rpc(data):
    r = Reader(data)
    r.take("Ii16s")
    (count,) = r.take("I")
    r.take("16s")
    (entries,) = r.take("I")
    start = r.array("I", count + 1)
    e = np.frombuffer(data, dtype=[("p", "<u4"), ("o", "<f4"), ("d", "<f4", 3)], count=entries, offset=r.pos)
    r.pos += 20 * entries
    env = r.array("f", count).astype(np.float64)
    return count, start, e, env


BASIS = np.array([0.2820948, -0.48860252, 0.48860252, -0.48860252, 1.0925485, -1.0925485, 0.9461747, -1.0925485,
                  0.5462742])
NORM = np.array([0.28209478, -0.32573497, 0.32573497, -0.32573497, 0.2731371, -0.2731371, 0.07884789, -0.2731371,
                 0.13656855])


def sh(d):
    x, y, z = d[..., 0], d[..., 1], d[..., 2]
    terms = np.stack([np.ones_like(x), y, z, x, x * y, y * z, z * z - 1 / 3, x * z, x * x - y * y], axis=-1)
    return terms * BASIS


def cube(res, radiance):
    dirs, omega = [], []
    for face in range(6):
        for y in range(res):
            for x in range(res):
                s = 2 * (x + 0.5) / res - 1
                t = 2 * (y + 0.5) / res - 1
                d = [(1, -t, -s), (-1, -t, s), (s, 1, t), (s, -1, -t), (s, -t, 1), (-s, -t, -1)][face]
                d = np.array(d, dtype=np.float64)
                dirs.append(d / np.linalg.norm(d))
                omega.append((2 / res) ** 2 / (1 + s * s + t * t) ** 1.5)
    return np.array(dirs), np.array(omega), np.tile(radiance, (len(omega), 1))


def rgb9e5(word):
    # EXT_texture_shared_exponent: N = 9, B = 15.
    e = (word >> 27) & 0x1F
    scale = 2.0 ** (e.astype(np.float64) - 15 - 9)
    return np.stack([(word & 0x1FF) * scale, ((word >> 9) & 0x1FF) * scale, ((word >> 18) & 0x1FF) * scale], axis=-1)


def main():
    folder, rhash, phash, outputs = sys.argv[1:5]
    values = {}
    lights = []
    with open(outputs) as f:
        for line in f:
            key, *rest = line.split()
            if key == "light":
                lights.append((rest[0], np.array([float(v) for v in rest[1:]])))
            else:
                values[key] = rest
    table = np.array([float(v) for v in values["falloff"]])
    env_res = int(values["environment_resolution"][0])
    env_radiance = np.array([float(v) for v in values["environment_radiance"]])
    bounce_scale = float(values["bounce_scale"][0])
    output_scale = float(values["output_scale"][0])
    updates = int(values["updates"][0])
    words = np.array([int(v) for v in values["irradiance"]], dtype=np.uint64)
    probes = np.array([float(v) for v in values["probes"]])

    positions, normals, albedo = read_iws(read(folder, rhash, "iws.neo"))
    emission = np.zeros_like(albedo)
    if "albedo" in values or "emission" in values:
        caw = read(folder, rhash, "caw")
        count = struct.unpack_from("<I", caw, 4)[0]
        texels = np.frombuffer(caw, dtype="<i4", count=count * 3, offset=12).reshape(count, 3)[:, 1:3]
        if "albedo" in values:
            w_, h_, *bytes_ = [int(v) for v in values["albedo"]]
            image = np.array(bytes_, dtype=np.float64).reshape(h_, w_, 4)
            albedo = image[texels[:, 1], texels[:, 0], 0:3] / 255.0
        if "emission" in values:
            w_, h_ = int(values["emission"][0]), int(values["emission"][1])
            image = np.array([float(v) for v in values["emission"][2:]]).reshape(h_, w_, 3)
            emission = image[texels[:, 1], texels[:, 0]]
    visibility = read_vis(read(folder, rhash, "vis"))
    w, h, F, T = read_rsc(read(folder, rhash, "rsc.neo"))
    count, start, entries, probe_env = read_rpc(read(folder, phash, "rpc.neo"))

    D = np.zeros_like(positions)
    for kind, p in lights:
        if kind == "directional":
            d = p[0:3] / np.linalg.norm(p[0:3])
            D += np.maximum(0, -(normals @ d))[:, None] * p[3:6][None, :]
            continue
        position = p[0:3]
        radius = p[3] if kind == "point" else p[6]
        colour = p[4:7] if kind == "point" else p[9:12]
        to_light = position[None, :] - positions
        distance = np.linalg.norm(to_light, axis=1)
        to_light = to_light / distance[:, None]
        # Entries 2 to 14 sample distance / range at 0, 1/12, ... 1; beyond the range, entry 15.
        x = distance / radius
        attenuation = np.where(x > 1, table[15], np.interp(np.clip(x, 0, 1), np.linspace(0, 1, 13), table[2:15]))
        factor = attenuation * np.maximum(0, np.sum(normals * to_light, axis=1))
        if kind == "spot":
            axis = p[3:6] / np.linalg.norm(p[3:6])
            cos_angle = -(to_light @ axis)
            cos_outer, cos_inner = np.cos(p[7] / 2), np.cos(p[8] / 2)
            factor *= np.clip((cos_angle - cos_outer) / (cos_inner - cos_outer), 0, 1)
        D += factor[:, None] * colour[None, :]
    dirs, omega, radiance = cube(env_res, env_radiance)
    cosines = np.maximum(0, normals @ dirs.T)
    S = visibility[:, None] * ((cosines * omega[None, :]) @ radiance)
    env_sh = ((sh(dirs) * omega[:, None]).T @ radiance).T  # 3 x 9

    B = np.zeros_like(D)
    bounce = np.zeros_like(D)
    for _ in range(updates):
        bounce = bounce_scale * (F @ B)
        E = D + S + bounce
        B = albedo * E + emission
    texels = output_scale * (T @ (bounce + S))
    lit = D + S + bounce

    probe_ref = np.zeros((count, 3, 9))
    for p in range(count):
        L = probe_env[p] * env_sh
        for e in range(start[p], start[p + 1]):
            entry = entries[e]
            L = L + np.outer(B[entry["p"]] / np.pi, entry["o"] * sh(entry["d"].astype(np.float64)))
        probe_ref[p] = L * NORM
    probe_ref = probe_ref.reshape(-1)

    decoded = rgb9e5(words).reshape(-1, 3)
    failures = []
    # The three channels share one exponent: 1 % of the texel's largest.
    for t in range(w * h):
        largest = np.abs(texels[t]).max()
        for c in range(3):
            ref, got = texels[t, c], decoded[t, c]
            if abs(ref - got) > 0.01 * largest + 1e-7:
                failures.append(f"texel {t} channel {c}: {got} != {ref}")
    pscale = max(np.abs(probe_ref).max(), 1e-6)
    for i, (ref, got) in enumerate(zip(probe_ref, probes)):
        if abs(ref - got) > 0.01 * max(abs(ref), 0.05 * pscale):
            failures.append(f"probe float {i}: {got} != {ref}")
    if "input_lighting" in values:
        copied = np.array([float(v) for v in values["input_lighting"]]).reshape(-1, 3)
        if copied.shape != lit.shape or np.abs(copied - lit).max() > 1e-4 * max(np.abs(lit).max(), 1.0):
            failures.append(f"input lighting {copied.reshape(-1)[:6]} != {lit.reshape(-1)[:6]}")
    if updates >= 2 and np.abs(bounce).max() <= 0:
        failures.append("no bounce light reached the points")
    if failures:
        print("\n".join(failures[:20]))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
