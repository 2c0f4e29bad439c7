#!/usr/bin/env python3
"""Independent writer of a serialized object file (format 17, platform 9,
little endian) holding one script manager (class 116, version 3) at path ID 6,
written with struct alone. Usage: write_script_manager.py OUT --names A,B
[--types 2,2 | --no-types] [--no-trees] [--engine TEXT]. Without --types each
name gets type 0; --no-types leaves "m_AssemblyTypes" out of data and tree."""
import struct
import sys

CLASS_ID = 116
PATH_ID = 6
E = "<"


def object_bytes(names, types):
    b = bytearray()

    def align():
        while len(b) % 4:
            b.append(0)
    b += struct.pack(E + "i", 0)                     # m_Scripts: empty set
    b += struct.pack(E + "i", len(names))            # m_AssemblyNames
    for name in names:
        text = name.encode()
        b += struct.pack(E + "i", len(text)) + text
        align()
    align()
    if types is not None:                            # m_AssemblyTypes
        b += struct.pack(E + "i", len(types))
        for t in types:
            b += struct.pack(E + "i", t)
        align()
    return bytes(b)


def nodes(with_types):
    # (depth, type, name, size, is array, meta flags, version)
    out = [
        (0, "MonoManager", "Base", -1, 0, 0x8000, 3),
        (1, "set", "m_Scripts", -1, 0, 0, 1),
        (2, "Array", "Array", -1, 1, 0, 1),
        (3, "int", "size", 4, 0, 0, 1),
        (3, "PPtr<MonoScript>", "data", 12, 0, 0, 1),
        (4, "int", "m_FileID", 4, 0, 0x800001, 1),
        (4, "SInt64", "m_PathID", 8, 0, 0x800001, 1),
        (1, "vector", "m_AssemblyNames", -1, 0, 0x4000, 1),
        (2, "Array", "Array", -1, 1, 0, 1),
        (3, "int", "size", 4, 0, 0, 1),
        (3, "string", "data", -1, 0, 0x8000, 1),
        (4, "Array", "Array", -1, 1, 0x4001, 1),
        (5, "int", "size", 4, 0, 0x1, 1),
        (5, "char", "data", 1, 0, 0x1, 1),
    ]
    if with_types:
        out += [
            (1, "vector", "m_AssemblyTypes", -1, 0, 0x4000, 1),
            (2, "Array", "Array", -1, 1, 0, 1),
            (3, "int", "size", 4, 0, 0, 1),
            (3, "int", "data", 4, 0, 0, 1),
        ]
    return out


def tree_blob(tree):
    strings = bytearray()
    offsets = {}

    def offset(text):
        if text not in offsets:
            offsets[text] = len(strings)
            strings.extend(text.encode() + b"\0")
        return offsets[text]
    packed = bytearray()
    for index, (depth, type_name, name, size, is_array, flags, version) in enumerate(tree):
        packed += struct.pack(E + "HBBIIiiI", version, depth, is_array, offset(type_name), offset(name), size, index, flags)
    return struct.pack(E + "II", len(tree), len(strings)) + bytes(packed) + bytes(strings)


def main():
    args = sys.argv[1:]
    out = args[0]
    names = args[args.index("--names") + 1].split(",") if "--names" in args else []
    names = [n for n in names if n != ""] if names != [""] else []
    if "--no-types" in args:
        types = None
    elif "--types" in args:
        types = [int(t) for t in args[args.index("--types") + 1].split(",")]
    else:
        types = [0] * len(names)
    trees = "--no-trees" not in args
    engine = args[args.index("--engine") + 1] if "--engine" in args else "5.0.0a1"

    body = object_bytes(names, types)
    meta = bytearray(engine.encode() + b"\0")
    meta += struct.pack(E + "iB", 9, 1 if trees else 0)
    meta += struct.pack(E + "i", 1)
    meta += struct.pack(E + "iBh", CLASS_ID, 0, -1) + b"\0" * 16
    if trees:
        meta += tree_blob(nodes(types is not None))
    meta += struct.pack(E + "i", 1)
    while len(meta) % 4:
        meta.append(0)
    meta += struct.pack(E + "qIII", PATH_ID, 0, len(body), 0)
    meta += struct.pack(E + "i", 0)                  # script types
    meta += struct.pack(E + "i", 0)                  # externals
    meta += b"\0"                                    # user information
    data_offset = (20 + len(meta) + 15) // 16 * 16
    file_size = data_offset + len(body)
    header = struct.pack(">IIII", len(meta), file_size, 17, data_offset) + bytes([0, 0, 0, 0])
    blob = bytearray(header + meta)
    blob += b"\0" * (data_offset - len(blob))
    blob += body
    with open(out, "wb") as f:
        f.write(blob)


if __name__ == "__main__":
    main()
