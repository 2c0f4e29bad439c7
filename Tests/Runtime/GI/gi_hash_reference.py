"""SpookyHash V2 (128 bits) written from its published description, and the
GI change hashes built on it from their field lists: every step hashes a few
little-endian bytes with the previous result as the two 64-bit seeds.

Reads commands from stdin, one a line, and prints each result as two 16-digit
hex words "H1 H2". Floats are decimal texts of float32 values.
  spooky SEED1 SEED2 HEXBYTES          one hash of the bytes ("-" for none)
  quantvec X Y Z                       the quantised vector hash
  env MODE SKYR G B A EQR G B A GRR G B A   the environment hash without a sky box
  skyenv INTENSITY SUNX SUNY SUNZ PROPS...  with a sky box material of PROPS
  light TYPE M0..M15 REACH SPOT R G B A INTENSITY BOUNCE SHADOW KELVIN LIN TEMP
  props PROPS...                       a material's properties hash
PROPS: FLAGS KEYWORDSHEX COLORSPACE BOOST COUNT then COUNT entries, each
"tex NAME SX SY OX OY RESOLVES WRAPU WRAPV WRAPW FILTER", "float NAME V" or
"color NAME R G B A".
"""
import struct
import sys

import numpy as np

MASK = (1 << 64) - 1
SC_CONST = 0xDEADBEEFDEADBEEF


def rot(x, k):
    return ((x << k) | (x >> (64 - k))) & MASK


def short_mix(h):
    for a, b, c, k in ((2, 3, 0, 50), (3, 0, 1, 52), (0, 1, 2, 30), (1, 2, 3, 41),
                       (2, 3, 0, 54), (3, 0, 1, 48), (0, 1, 2, 38), (1, 2, 3, 37),
                       (2, 3, 0, 62), (3, 0, 1, 34), (0, 1, 2, 5), (1, 2, 3, 36)):
        h[a] = rot(h[a], k)
        h[a] = (h[a] + h[b]) & MASK
        h[c] ^= h[a]


def short_end(h):
    for a, b, k in ((3, 2, 15), (0, 3, 52), (1, 0, 26), (2, 1, 51), (3, 2, 28), (0, 3, 9),
                    (1, 0, 47), (2, 1, 54), (3, 2, 32), (0, 3, 25), (1, 0, 63)):
        h[a] ^= h[b]
        h[b] = rot(h[b], k)
        h[a] = (h[a] + h[b]) & MASK


def u64(data, i):
    return struct.unpack_from("<Q", data, i)[0]


def spooky_short(data, seed1, seed2):
    length = len(data)
    h = [seed1, seed2, SC_CONST, SC_CONST]
    pos = 0
    remainder = length % 32
    if length > 15:
        while pos + 32 <= length:
            h[2] = (h[2] + u64(data, pos)) & MASK
            h[3] = (h[3] + u64(data, pos + 8)) & MASK
            short_mix(h)
            h[0] = (h[0] + u64(data, pos + 16)) & MASK
            h[1] = (h[1] + u64(data, pos + 24)) & MASK
            pos += 32
        if remainder >= 16:
            h[2] = (h[2] + u64(data, pos)) & MASK
            h[3] = (h[3] + u64(data, pos + 8)) & MASK
            short_mix(h)
            pos += 16
            remainder -= 16
    h[3] = (h[3] + (length << 56)) & MASK
    tail = data[pos:pos + remainder]
    if remainder == 0:
        h[2] = (h[2] + SC_CONST) & MASK
        h[3] = (h[3] + SC_CONST) & MASK
    elif remainder < 8:
        h[2] = (h[2] + int.from_bytes(tail, "little")) & MASK
    else:
        h[2] = (h[2] + int.from_bytes(tail[:8], "little")) & MASK
        h[3] = (h[3] + int.from_bytes(tail[8:], "little")) & MASK
    short_end(h)
    return h[0], h[1]


MIX_ROT = (11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46)
END_ROT = (44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54)


def mix(words, s):
    for i in range(12):
        s[i] = (s[i] + words[i]) & MASK
        s[(i + 2) % 12] ^= s[(i + 10) % 12]
        s[(i + 11) % 12] ^= s[i]
        s[i] = rot(s[i], MIX_ROT[i])
        s[(i + 11) % 12] = (s[(i + 11) % 12] + s[(i + 1) % 12]) & MASK


def end_partial(h):
    for i in range(12):
        h[(i + 11) % 12] = (h[(i + 11) % 12] + h[(i + 1) % 12]) & MASK
        h[(i + 2) % 12] ^= h[(i + 11) % 12]
        h[(i + 1) % 12] = rot(h[(i + 1) % 12], END_ROT[i])


def spooky128(data, seed1, seed2):
    if len(data) < 192:
        return spooky_short(data, seed1, seed2)
    h = [seed1, seed2, SC_CONST] * 4
    blocks = len(data) // 96
    for b in range(blocks):
        mix(struct.unpack_from("<12Q", data, b * 96), h)
    rest = data[blocks * 96:]
    last = bytearray(96)
    last[:len(rest)] = rest
    last[95] = len(rest)
    words = struct.unpack("<12Q", bytes(last))
    for i in range(12):
        h[i] = (h[i] + words[i]) & MASK
    for _ in range(3):
        end_partial(h)
    return h[0], h[1]


class Chain:
    def __init__(self, seeds=(0, 0)):
        self.h = seeds

    def add(self, data):
        self.h = spooky128(bytes(data), *self.h)
        return self

    def bytes(self):
        return struct.pack("<QQ", *self.h)


def f32(text):
    return np.float32(float(text))


def fbytes(*values):
    return struct.pack("<%df" % len(values), *[float(np.float32(v)) for v in values])


def gamma_to_linear(x):
    x = np.float32(x)
    if x <= np.float32(0.04045):
        return x / np.float32(12.92)
    if x < 1:
        return ((x + np.float32(0.055)) / np.float32(1.055)) ** np.float32(2.4)
    if x == 1:
        return np.float32(1)
    return x ** np.float32(2.2)


def quantise(x):
    scaled = np.float32(x) * np.float32(1000) + np.float32(0.5)
    if np.isnan(scaled):
        return 0
    return max(-2 ** 31, min(2 ** 31 - 1, int(np.trunc(scaled))))


def linear_colour(c):
    return fbytes(gamma_to_linear(c[0]), gamma_to_linear(c[1]), gamma_to_linear(c[2]), c[3])


def quantised_hash(values):
    return Chain().add(struct.pack("<%di" % len(values), *[quantise(v) for v in values]))


def props_hash(args):
    flags, keywords, colour_space, boost, count = int(args[0]), bytes.fromhex(args[1]) if args[1] != "-" else b"", \
        int(args[2]), f32(args[3]), int(args[4])
    pos = 5
    hashes = []
    for _ in range(count):
        kind, name = args[pos], args[pos + 1].encode()
        if kind == "tex":
            c = Chain().add(name).add(fbytes(f32(args[pos + 2]), f32(args[pos + 3]))).add(
                fbytes(f32(args[pos + 4]), f32(args[pos + 5])))
            if args[pos + 6] == "1":
                for v in args[pos + 7:pos + 11]:
                    c.add(struct.pack("<i", int(v)))
            pos += 11
        elif kind == "float":
            c = Chain().add(name).add(fbytes(f32(args[pos + 2])))
            pos += 3
        else:
            c = Chain().add(name).add(fbytes(*[f32(v) for v in args[pos + 2:pos + 6]]))
            pos += 6
        hashes.append(c.h)
    hashes.sort()
    c = Chain().add(b"".join(struct.pack("<QQ", *h) for h in hashes))
    c.add(struct.pack("<I", flags)).add(keywords).add(struct.pack("<i", colour_space)).add(fbytes(boost))
    return c, pos


def command(words):
    name, args = words[0], words[1:]
    if name == "spooky":
        return Chain((int(args[0], 16), int(args[1], 16))).add(b"" if args[2] == "-" else bytes.fromhex(args[2]))
    if name == "quantvec":
        return quantised_hash([f32(v) for v in args])
    if name == "env":
        mode = int(args[0])
        colours = [[f32(v) for v in args[1 + 4 * i:5 + 4 * i]] for i in range(3)]
        c = Chain()
        if mode == 1:
            for colour in colours:
                c.add(linear_colour(colour))
        elif any(v != 0 for v in colours[0][:3]):
            c.add(linear_colour(colours[0]))
        return c.add(struct.pack("<i", mode)).add(struct.pack("<I", 0x0C02D526))
    if name == "skyenv":
        props, _ = props_hash(args[4:])
        sun = quantised_hash([f32(v) for v in args[1:4]])
        c = Chain(props.h).add(bytes(16)).add(sun.bytes())
        return c.add(fbytes(f32(args[0]))).add(struct.pack("<i", 0)).add(struct.pack("<I", 0x0C02D526))
    if name == "light":
        kind = int(args[0])
        m = [f32(v) for v in args[1:17]]
        if kind == 1:
            m[12:16] = [np.float32(0), np.float32(0), np.float32(0), np.float32(1)]
        rest = args[17:]
        c = Chain().add(struct.pack("<i", kind)).add(quantised_hash(m).bytes())
        c.add(fbytes(f32(rest[0]))).add(fbytes(f32(rest[1]))).add(fbytes(*[f32(v) for v in rest[2:6]]))
        c.add(fbytes(f32(rest[6]))).add(fbytes(f32(rest[7]))).add(struct.pack("<i", int(rest[8])))
        c.add(fbytes(f32(rest[9]))).add(bytes([int(rest[10])])).add(bytes([int(rest[11])]))
        return c.add(bytes(4)).add(bytes(4)).add(bytes(8))
    if name == "props":
        return props_hash(args)[0]
    raise SystemExit("unknown command " + name)


for line in sys.stdin:
    if line.strip():
        result = command(line.split())
        print("%016x %016x" % result.h)
