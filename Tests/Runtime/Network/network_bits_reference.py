"""An independent writer of the legacy networking's bit forms.

Commands (one per argument, results one per line as "<bits> <hex>"):
  scene:PREFIX:ID      a scene view ID
  alloc:ID             an allocated view ID
  plain:KIND=VALUE,... a plain packed sequence; kinds b (bool), u8, u32, f (float),
                       vs:PREFIX:ID / va:ID (view IDs), raw:HEX
Bits fill each byte from its most significant bit down; typed values are
big-endian; the low N bits of a field go least significant byte first, a last
partial byte giving its low bits.
"""
import struct
import sys


class Bits:
    def __init__(self):
        self.bits = []

    def bit(self, b):
        self.bits.append(1 if b else 0)

    def low_bits(self, value, n):
        data = struct.pack("<I", value)
        for i in range(0, n, 8):
            count = min(8, n - i)
            byte = data[i // 8]
            for k in range(count - 1, -1, -1):
                self.bit((byte >> k) & 1)

    def raw(self, data):
        for byte in data:
            for k in range(7, -1, -1):
                self.bit((byte >> k) & 1)

    def hex(self):
        out = bytearray()
        for i in range(0, len(self.bits), 8):
            chunk = self.bits[i:i + 8] + [0] * (8 - len(self.bits[i:i + 8]))
            out.append(int("".join(map(str, chunk)), 2))
        return out.hex()


def view_id(bits, scene, prefix, ident):
    if scene:
        if ident < 1024 and prefix <= 15:
            bits.bit(0); bits.bit(0); bits.low_bits(prefix, 4); bits.low_bits(ident, 10)
        elif ident <= 16383 and prefix <= 32767:
            bits.bit(1); bits.bit(0); bits.bit(0); bits.low_bits(prefix, 15); bits.low_bits(ident, 14)
    else:
        if ident <= 16383:
            bits.bit(0); bits.bit(1); bits.low_bits(ident, 14)
        elif ident <= 536870911:
            bits.bit(1); bits.bit(0); bits.bit(1); bits.low_bits(ident, 29)


def main():
    for arg in sys.argv[1:]:
        bits = Bits()
        kind, _, rest = arg.partition(":")
        if kind == "scene":
            prefix, ident = map(int, rest.split(":"))
            view_id(bits, True, prefix, ident)
        elif kind == "alloc":
            view_id(bits, False, 0, int(rest))
        elif kind == "plain":
            for item in rest.split(","):
                name, _, value = item.partition("=")
                if name == "b":
                    bits.bit(int(value))
                elif name == "u8":
                    bits.raw(struct.pack(">B", int(value)))
                elif name == "u32":
                    bits.raw(struct.pack(">I", int(value)))
                elif name == "f":
                    bits.raw(struct.pack(">f", float(value)))
                elif name == "vs":
                    prefix, ident = map(int, value.split(":"))
                    view_id(bits, True, prefix, ident)
                elif name == "va":
                    view_id(bits, False, 0, int(value))
                elif name == "raw":
                    bits.raw(bytes.fromhex(value))
        print(len(bits.bits), bits.hex())


main()
