"""Independent writer of the kit's bit stream: builds the bits as text and
prints the bit count and the bytes (zero padded) in hex.

Each argument is one write: bit:B, u8:N, u16:N, u32:N, u64:N, i32:N, f32:X,
f64:X, bits:HEX:COUNT (bytes in memory order, the last partial byte's low
bits), str:HEX (a 16-bit length, then the UTF-8 bytes)."""
import struct
import sys

bits = []


def put_bytes(data, count=None):
    count = len(data) * 8 if count is None else count
    for i, byte in enumerate(data):
        take = min(8, count - 8 * i)
        if take <= 0:
            break
        text = format(byte, "08b")
        bits.extend(text if take == 8 else text[8 - take:])


for arg in sys.argv[1:]:
    kind, _, rest = arg.partition(":")
    if kind == "bit":
        bits.append("1" if rest == "1" else "0")
    elif kind in ("u8", "u16", "u32", "u64", "i32"):
        code = {"u8": ">B", "u16": ">H", "u32": ">I", "u64": ">Q", "i32": ">i"}[kind]
        put_bytes(struct.pack(code, int(rest)))
    elif kind in ("f32", "f64"):
        put_bytes(struct.pack(">f" if kind == "f32" else ">d", float(rest)))
    elif kind == "bits":
        data, _, count = rest.partition(":")
        put_bytes(bytes.fromhex(data), int(count))
    elif kind == "str":
        text = bytes.fromhex(rest)
        put_bytes(struct.pack(">H", len(text)) + text)
    else:
        raise SystemExit("unknown write " + arg)

count = len(bits)
padded = "".join(bits) + "0" * (-count % 8)
data = bytes(int(padded[i:i + 8], 2) for i in range(0, len(padded), 8))
print(count, data.hex())
