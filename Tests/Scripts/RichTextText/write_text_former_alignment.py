#!/usr/bin/env python3
"""Writes, with struct alone, a rich-text component stored before its
alignment field was renamed: a type tree naming it "m_lineJustification"
(value 5, in the former numbering, not yet converted) beside the text and
size. Output, little endian: the tree blob's byte count, the blob (node
count, string size, 24-byte nodes, strings) and the field bytes."""
import struct
import sys

# (depth, type, name, size, is array, meta flags)
NODES = [
    (0, "MonoBehaviour", "Base", -1, 0, 0),
    (1, "string", "m_text", -1, 0, 0),
    (2, "Array", "Array", -1, 1, 0x4001),
    (3, "int", "size", 4, 0, 0x1),
    (3, "char", "data", 1, 0, 0x1),
    (1, "float", "m_fontSize", 4, 0, 0),
    (1, "int", "m_lineJustification", 4, 0, 0),
    (1, "UInt8", "m_isAlignmentEnumConverted", 1, 0, 0x4100),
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
text = "Wind 7.5 m/s".encode()
body += struct.pack("<i", len(text)) + text
while len(body) % 4:
    body.append(0)
body += struct.pack("<fi?", 18.0, 5, False)
while len(body) % 4:
    body.append(0)

blob = tree_blob(NODES)
sys.stdout.buffer.write(struct.pack("<I", len(blob)) + blob + bytes(body))
