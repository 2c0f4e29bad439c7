# An independent writer of the stored mesh form (the streamed layout, no
# type tree) and of the compressed record's quantizer and bit packer, for the
# mesh tests. Little-endian throughout; every array and string is a 32-bit
# count, its elements, then padding to 4 bytes.
import struct

import numpy as np


class Out:
    def __init__(self):
        self.b = bytearray()

    def align(self):
        while len(self.b) % 4:
            self.b.append(0)

    def u8(self, v):
        self.b += struct.pack('<B', v)

    def i32(self, v):
        self.b += struct.pack('<i', v)

    def u32(self, v):
        self.b += struct.pack('<I', v)

    def f32(self, v):
        self.b += struct.pack('<f', v)

    def raw(self, data):
        self.b += bytes(data)

    def string(self, text):
        data = text.encode()
        self.i32(len(data))
        self.raw(data)
        self.align()

    def bytes_array(self, data):
        self.i32(len(data))
        self.raw(data)
        self.align()


def pack_bits(values, bits):
    data = bytearray((len(values) * bits + 7) // 8)
    for i, v in enumerate(values):
        for k in range(bits):
            if (int(v) >> k) & 1:
                bit = i * bits + k
                data[bit >> 3] |= 1 << (bit & 7)
    return bytes(data)


def quantize_floats(values, bits, adjust=False):
    """(start, range, bits, items) as the packer stores them, in float32."""
    v = np.asarray(values, dtype=np.float32)
    if len(v) == 0:
        return np.float32(np.inf), np.float32(-np.inf), min(bits, 24), []
    lo, hi = np.float32(np.nanmin(v)), np.float32(np.nanmax(v))
    rng = np.float32(hi - lo)
    if rng > 0 and adjust:
        bits += int(np.ceil(np.log2(np.float32(rng))))
        bits = max(bits, 1)
    bits = max(0, min(bits, 24))
    if lo == hi:
        bits = 0
    if bits == 0:
        return lo, rng, 0, []
    m = np.float32((1 << bits) - 1)
    with np.errstate(invalid='ignore'):
        t = (v - lo) / rng if rng > 0 else np.zeros_like(v)
    t = np.where(np.isnan(t), np.float32(0), t)
    t = np.clip(t, np.float32(0), np.float32(1)).astype(np.float32)
    q = np.floor(m * t + np.float32(0.5)).astype(np.float32)
    q = np.minimum(q, m)
    return lo, rng, bits, [int(x) for x in q]


def packed_floats(out, values, bits, adjust=False):
    start, rng, bits, items = quantize_floats(values, bits, adjust)
    out.u32(len(values))
    out.f32(rng)
    out.f32(start)
    out.bytes_array(pack_bits(items, bits))
    out.u8(bits)
    out.align()


def packed_ints(out, values):
    largest = max(values) if len(values) else 0
    bits = int(largest).bit_length()
    out.u32(len(values))
    out.bytes_array(pack_bits(values, bits))
    out.u8(bits)
    out.align()


def empty_packed_floats(out):
    out.u32(0)
    out.f32(0)
    out.f32(0)
    out.bytes_array(b'')
    out.u8(0)
    out.align()


def empty_packed_ints(out):
    out.u32(0)
    out.bytes_array(b'')
    out.u8(0)
    out.align()


def empty_compressed(out):
    for kind in 'ffffiiifii':
        (empty_packed_floats if kind == 'f' else empty_packed_ints)(out)
    out.u32(0)


def aabb(out, center, extent):
    for v in list(center) + list(extent):
        out.f32(v)


def submeshes(out, subs):
    out.i32(len(subs))
    for s in subs:
        out.u32(s['firstByte'])
        out.u32(s['indexCount'])
        out.i32(s.get('topology', 0))
        out.u32(s.get('baseVertex', 0))
        out.u32(s.get('firstVertex', 0))
        out.u32(s.get('vertexCount', 0))
        aabb(out, s.get('center', (0, 0, 0)), s.get('extent', (0, 0, 0)))
    out.align()


def head(out, name, subs, bindposes=(), compression=0, readable=True):
    out.string(name)
    submeshes(out, subs)
    # Blend shapes: vertices, shapes, channels, full weights, all empty.
    for _ in range(4):
        out.i32(0)
    out.i32(len(bindposes))
    for m in bindposes:
        # m is row-major 4x4: stored as e00, e01, ... e33.
        for r in range(4):
            for c in range(4):
                out.f32(m[r][c])
    out.i32(0)        # bone name hashes
    out.u32(0)        # root bone hash
    out.u8(compression)
    out.u8(1 if readable else 0)
    out.u8(0)
    out.u8(0)
    out.align()


def vertex_data(out, mask, count, channels, data):
    out.i32(mask)
    out.u32(count)
    out.i32(len(channels))
    for c in channels:
        out.raw(bytes(c))
    out.bytes_array(data)


def tail(out, center=(0, 0, 0), extent=(0, 0, 0)):
    aabb(out, center, extent)
    out.i32(0)   # usage flags
    out.bytes_array(b'')
    out.bytes_array(b'')


def plain_mesh(name, subs, indices16, mask, count, channels, data, center=(0, 0, 0), extent=(0, 0, 0),
               bindposes=(), index_format=0, index_bytes=None):
    out = Out()
    head(out, name, subs, bindposes)
    out.i32(index_format)
    out.bytes_array(index_bytes if index_bytes is not None else struct.pack('<%dH' % len(indices16), *indices16))
    out.i32(0)   # skin
    vertex_data(out, mask, count, channels, data)
    out.align()
    empty_compressed(out)
    tail(out, center, extent)
    return bytes(out.b)


def position_channels():
    return [(0, 0, 0, 3)] + [(0, 0, 0, 0)] * 7


QUALITIES = {1: (20, 10, 16, 8), 2: (16, 8, 10, 6), 3: (10, 6, 8, 4)}


def compressed_mesh(name, subs, level, positions, indices16, uvs=None, normals=None, colors=None,
                    center=(0, 0, 0), extent=(0, 0, 0)):
    """positions: n x 3; uvs: n x 2 (UV0); normals: n x 3; colors: n x 4 bytes."""
    pos_bits, normal_bits, uv_bits, color_bits = QUALITIES[level]
    out = Out()
    head(out, name, subs, compression=level)
    out.i32(0)                 # placeholder index format
    out.bytes_array(b'')       # placeholder index buffer
    out.i32(0)                 # placeholder skin
    vertex_data(out, 0, 0, [(0, 0, 0, 0)] * 8, b'')
    out.align()
    n = len(positions)
    packed_floats(out, np.asarray(positions, dtype=np.float32).reshape(-1), pos_bits)
    uv_info = 0
    if uvs is not None:
        uv_info = (2 - 1) | 4
        packed_floats(out, np.asarray(uvs, dtype=np.float32).reshape(-1), uv_bits, adjust=True)
    else:
        empty_packed_floats(out)
    if normals is not None:
        nrm = np.asarray(normals, dtype=np.float32)
        packed_floats(out, nrm[:, 0:2].reshape(-1), normal_bits)
    else:
        empty_packed_floats(out)
    empty_packed_floats(out)   # tangents
    empty_packed_ints(out)     # weights
    if normals is not None:
        packed_ints(out, [1 if z > 0 else 0 for z in nrm[:, 2]])
    else:
        empty_packed_ints(out)
    empty_packed_ints(out)     # tangent signs
    if colors is not None:
        c = np.asarray(colors, dtype=np.float32) / np.float32(255)
        packed_floats(out, c.astype(np.float32).reshape(-1), color_bits)
    else:
        empty_packed_floats(out)
    empty_packed_ints(out)     # bone indices
    packed_ints(out, list(indices16))
    out.u32(uv_info)
    tail(out, center, extent)
    return bytes(out.b)
