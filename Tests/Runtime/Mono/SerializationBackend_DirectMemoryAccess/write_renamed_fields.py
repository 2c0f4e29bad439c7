#!/usr/bin/env python3
"""Writes, with struct alone, a stored Renamed component whose fields carry
their former names (m_Speed, m_Title, m_Width; and oldKept, which no field
lists). Output, little endian: the type tree blob's byte count, the blob
(node count, string size, 24-byte nodes, strings) and the field bytes."""
import struct
import sys

# (depth, type, name, size, is array, meta flags)
NODES = [
    (0, "Renamed", "Base", -1, 0, 0),
    (1, "float", "m_Speed", 4, 0, 0),
    (1, "string", "m_Title", -1, 0, 0),
    (2, "Array", "Array", -1, 1, 0x4001),
    (3, "int", "size", 4, 0, 0x1),
    (3, "char", "data", 1, 0, 0x1),
    (1, "RenamedPart", "part", -1, 0, 0),
    (2, "float", "m_Width", 4, 0, 0),
    (1, "RenamedPart", "parts", -1, 0, 0),
    (2, "Array", "Array", -1, 1, 0),
    (3, "int", "size", 4, 0, 0),
    (3, "RenamedPart", "data", -1, 0, 0),
    (4, "float", "m_Width", 4, 0, 0),
    (1, "int", "oldKept", 4, 0, 0),
]


def tree_blob(nodes):
    strings = bytearray()
    offsets = {}

    def offset(text):
        if text not in offsets:
            offsets[text] = len(strings)
            strings.extend(text.encode() + b"\0")
        return offsets[text]
    out = bytearray()
    for index, (depth, type_name, name, size, is_array, flags) in enumerate(nodes):
        out += struct.pack("<HBBIIiiI", 1, depth, is_array, offset(type_name), offset(name), size, index, flags)
    return struct.pack("<II", len(nodes), len(strings)) + bytes(out) + bytes(strings)


body = bytearray()
body += struct.pack("<f", 2.5)
title = "Named before".encode()
body += struct.pack("<i", len(title)) + title
while len(body) % 4:
    body.append(0)
body += struct.pack("<f", 1.25)
body += struct.pack("<iff", 2, 3.5, 4.75)
body += struct.pack("<i", 9)

blob = tree_blob(NODES)
sys.stdout.buffer.write(struct.pack("<I", len(blob)) + blob + bytes(body))
