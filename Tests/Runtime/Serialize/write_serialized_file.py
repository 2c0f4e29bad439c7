#!/usr/bin/env python3
"""Independent writer of serialized object files (format 17, platform 9) holding
SerializeTestAsset objects, written with struct alone, for cross-checking the
engine's reader and writer. Usage: write_serialized_file.py OUT [--big] [--no-trees]
[--engine TEXT] [--platform N]."""
import struct
import sys

CLASS_ID = 90100

def assets():
    out = []
    ids = [1, 2, 5]
    for n, path_id in enumerate(ids):
        other = ids[n + 1] if n + 1 < len(ids) else 0
        out.append(dict(path_id=path_id, name="asset%d" % n, value=100 + n, scale=0.5 * n,
                        samples=[float(n), n + 0.25], other=other, flag=n % 2 == 1))
    return out

def object_bytes(e, a):
    b = bytearray()
    def align():
        while len(b) % 4:
            b.append(0)
    name = a["name"].encode()
    b += struct.pack(e + "i", len(name)) + name
    align()
    b += struct.pack(e + "if", a["value"], a["scale"])
    b += struct.pack(e + "i", len(a["samples"]))
    for s in a["samples"]:
        b += struct.pack(e + "f", s)
    align()
    b += struct.pack(e + "iq", 0, a["other"])
    b += struct.pack(e + "?", a["flag"])
    align()
    return bytes(b)

# (depth, type, name, size, is array, meta flags)
NODES = [
    (0, "SerializeTestAsset", "Base", -1, 0, 0x8000),
    (1, "string", "m_Name", -1, 0, 0x8000),
    (2, "Array", "Array", -1, 1, 0x4001),
    (3, "int", "size", 4, 0, 0x1),
    (3, "char", "data", 1, 0, 0x1),
    (1, "int", "m_Value", 4, 0, 0),
    (1, "float", "m_Scale", 4, 0, 0),
    (1, "vector", "m_Samples", -1, 0, 0x8000),
    (2, "Array", "Array", -1, 1, 0x4000),
    (3, "int", "size", 4, 0, 0),
    (3, "float", "data", 4, 0, 0),
    (1, "PPtr<Object>", "m_Other", 12, 0, 0),
    (2, "int", "m_FileID", 4, 0, 0x800001),
    (2, "SInt64", "m_PathID", 8, 0, 0x800001),
    (1, "bool", "m_Flag", 1, 0, 0x4000),
]

def tree_blob(e):
    strings = bytearray()
    offsets = {}
    def offset(text):
        if text not in offsets:
            offsets[text] = len(strings)
            strings.extend(text.encode() + b"\0")
        return offsets[text]
    nodes = bytearray()
    for index, (depth, type_name, name, size, is_array, flags) in enumerate(NODES):
        nodes += struct.pack(e + "HBBIIiiI", 1, depth, is_array, offset(type_name), offset(name), size, index, flags)
    return struct.pack(e + "II", len(NODES), len(strings)) + bytes(nodes) + bytes(strings)

def main():
    args = sys.argv[1:]
    out = args[0]
    big = "--big" in args
    trees = "--no-trees" not in args
    engine = args[args.index("--engine") + 1] if "--engine" in args else "5.6.0f1"
    platform = int(args[args.index("--platform") + 1]) if "--platform" in args else 9
    e = ">" if big else "<"
    objs = assets()
    data = bytearray()
    records = []
    for a in objs:
        while len(data) % 8:
            data.append(0)
        body = object_bytes(e, a)
        records.append((a["path_id"], len(data), len(body)))
        data += body
    meta = bytearray(engine.encode() + b"\0")
    meta += struct.pack(e + "iB", platform, 1 if trees else 0)
    meta += struct.pack(e + "i", 1)
    meta += struct.pack(e + "iBh", CLASS_ID, 0, -1) + b"\0" * 16
    if trees:
        meta += tree_blob(e)
    meta += struct.pack(e + "i", len(records))
    for path_id, start, size in records:
        while len(meta) % 4:
            meta.append(0)
        meta += struct.pack(e + "qIII", path_id, start, size, 0)
    meta += struct.pack(e + "i", 0)
    meta += struct.pack(e + "i", 1)
    meta += b"\0" + struct.pack(e + "IIIIi", 1, 2, 3, 4, 3) + b"other/file.assets\0"
    meta += b"\0"
    data_offset = (20 + len(meta) + 15) // 16 * 16
    file_size = data_offset + len(data)
    header = struct.pack(">IIII", len(meta), file_size, 17, data_offset) + bytes([1 if big else 0, 0, 0, 0])
    blob = bytearray(header + meta)
    blob += b"\0" * (data_offset - len(blob))
    blob += data
    with open(out, "wb") as f:
        f.write(blob)

if __name__ == "__main__":
    main()
