# numpy renderings of the generated built-in textures, row y = 0 first, as
# raw bytes on standard output: halo | attenuation16 | attenuation8 |
# specular16 | specular8 | dither | rotation X Y Z W.
import sys
import numpy as np

f32 = np.float32


def halo(width=64, height=64):
    y, x = np.mgrid[0:height, 0:width]
    fx = (f32(x - width // 2) + f32(0.5)) / f32(width // 2)
    fy = (f32(y - height // 2) + f32(0.5)) / f32(height // 2)
    v = np.floor((f32(1) - np.minimum(fx * fx + fy * fy, f32(1))) * f32(255) + f32(0.5))
    return v.astype(np.uint8)


def store(v, sixteen):
    v = v.astype(np.float64)
    if sixteen:
        return np.trunc(v * 65535.0 + 0.5).astype('<u2')
    return np.trunc(v * 255.0 + 0.5).astype(np.uint8)


def attenuation(sixteen, width=1024):
    d = f32(np.arange(width)) / f32(width)
    a = f32(1) / (f32(25) * d + f32(1))
    a = np.where(d < f32(0.64), a, np.where(d <= f32(1), a * (f32(1) - (d - f32(0.64)) / f32(0.36)), f32(0)))
    a[width - 1] = 0
    return store(a.astype(f32), sixteen)


def srgb(v):
    return np.where(v <= f32(0.0031308), f32(12.92) * v,
                    np.where(v < f32(1), f32(1.055) * np.power(v, f32(1 / 2.4)) - f32(0.055), f32(1))).astype(f32)


def specular(sixteen, width=256, height=64):
    y, x = np.mgrid[0:height, 0:width]
    n = np.power(f32(x) / f32(width - 1), f32(0.25))
    r = f32(y) / (f32(height) - f32(0.5))
    s = f32(10) / np.log2((f32(1) - r) * f32(0.968) + f32(0.03))
    p = s * s * f32(0.25)
    v = np.clip(np.power(n, p) * (p + f32(2)) / (f32(2) * f32(np.pi)) / f32(445.72195), f32(0), f32(1))
    v = srgb(v.astype(f32))
    last = (x >= width - 1) & (r <= f32(0.05))
    v = np.where(last, v * (r / f32(0.05)), v).astype(f32)
    return store(v, sixteen)


def dither():
    order = [0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5]
    layers = np.zeros((16, 16), np.uint8)
    for i in range(8):
        for j in range(16):
            layers[i, j] = 255 if order[j] < i else 0
            layers[15 - i, j] = 255 if order[j] >= i else 0
    return layers


def rotation(state, count=256):
    x, y, z, w = state
    out = np.zeros((count, 4), np.uint8)
    m = 0xFFFFFFFF
    for i in range(count):
        t = (x ^ (x << 11)) & m
        x, y, z = y, z, w
        w = (w ^ (w >> 19) ^ t ^ (t >> 8)) & m
        a = f32(w & 0x7FFFFF) * f32(1.0 / 8388608.0) * f32(2) * f32(np.pi)
        c = np.cos(a) * f32(0.5)
        s = np.sin(a) * f32(0.5)
        byte = lambda v: np.uint8(np.trunc(np.clip(v, f32(0), f32(1)) * f32(255) + f32(0.5)))
        out[i] = [byte(c + f32(0.5)), byte(f32(0.5) - s), byte(s + f32(0.5)), byte(c + f32(0.5))]
    return out


if __name__ == '__main__':
    kind = sys.argv[1]
    if kind == 'halo':
        data = halo()
    elif kind.startswith('attenuation'):
        data = attenuation(kind.endswith('16'))
    elif kind.startswith('specular'):
        data = specular(kind.endswith('16'))
    elif kind == 'dither':
        data = dither()
    else:
        data = rotation([int(v, 0) for v in sys.argv[2:6]])
    sys.stdout.buffer.write(np.ascontiguousarray(data).tobytes())
