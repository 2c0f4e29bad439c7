#!/usr/bin/env python3
"""The bytes of the animation memory blobs, laid out with struct from the
records' field tables. One JSON request per input line; prints the blob as hex.

Rules: each field at the next offset aligned to its own alignment (u8 1,
u32/i32/f32 4, float4 16, trsX 16); an offset pointer starts 8-aligned, is
8 bytes for 8-byte targets and 4 otherwise, and the size pass reserves 8 for
it; arrays and pointed-to records are appended at the end of the blob when
their pointer is written, at their own alignment."""
import json
import struct
import sys

SIZES = {"u8": (1, 1), "u32": (4, 4), "i32": (4, 4), "f32": (4, 4), "f4": (16, 16), "trs": (48, 16)}
FORMATS = {"u8": "B", "u32": "I", "i32": "i", "f32": "f"}


def up(n, a):
    return (n + a - 1) // a * a


def value_array(v):
    fields = []
    for kind, key in (("f4", "positions"), ("f4", "quaternions"), ("f4", "scales"), ("f32", "floats"), ("i32", "ints"), ("u8", "bools")):
        items = v.get(key, [])
        fields += [("u32", len(items)), ("arr", kind, items)]
    return fields


def state_machine(m):
    fields = [("u32", m["motionSetCount"]), ("arr", "f32", m["autoWeights"])]
    fields += [("u32", x) for x in m["indices"]]
    fields += [("i32", x) for x in m["transition"]]
    fields += [("u32", m["transitionType"])]
    fields += [("f32", x) for x in m["floats"]]
    fields += [("u8", x) for x in m["flags"]]
    return fields


def controller(c):
    return [("u32", len(c["stateMachines"])), ("ptrs", [state_machine(m) for m in c["stateMachines"]]),
            ("u32", len(c["layerWeights"])), ("arr", "f32", c["layerWeights"]),
            ("rec", value_array(c["values"]) if c["values"] is not None else None),
            ("i32", c["firstEval"]), ("u8", c["inPlayback"])]


def avatar(a):
    return [("trs", a["avatarX"]), ("trs", a["leftFootX"]), ("trs", a["rightFootX"]), ("f4", a["pivot"]),
            ("f32", a["pivotWeight"]), ("u8", a["firstEval"]), ("u8", a["poseReady"])]


def layout(fields):
    size, align = 0, 4
    for f in fields:
        s, a = (8, 8) if f[0] in ("arr", "rec", "ptrs") else SIZES[f[0]]
        size = up(size, a) + s
        align = max(align, a)
    return up(size, align), align


class Blob:
    def __init__(self, width, order):
        self.buf = bytearray()
        self.width = width
        self.order = order

    def push(self, size, align):
        start = up(len(self.buf), align)
        self.buf += bytes(start + size - len(self.buf))
        return start

    def put(self, at, kind, value):
        if kind == "f4":
            struct.pack_into(self.order + "4f", self.buf, at, *value)
        elif kind == "trs":
            struct.pack_into(self.order + "12f", self.buf, at, *value)
        else:
            struct.pack_into(self.order + FORMATS[kind], self.buf, at, value)

    def pointer(self, at, target):
        fmt = "q" if self.width == 8 else "i"
        struct.pack_into(self.order + fmt, self.buf, at, 0 if target is None else target - at)

    def record(self, fields):
        size, align = layout(fields)
        start = self.push(size, align)
        cursor = 0
        for f in fields:
            if f[0] in ("arr", "rec", "ptrs"):
                cursor = up(cursor, 8)
                at = start + cursor
                cursor += self.width
                if f[0] == "arr":
                    kind, items = f[1], f[2]
                    if not items:
                        self.pointer(at, None)
                        continue
                    s, a = SIZES[kind]
                    target = self.push(s * len(items), a)
                    self.pointer(at, target)
                    for i, item in enumerate(items):
                        self.put(target + i * s, kind, item)
                elif f[0] == "rec":
                    if f[1] is None:
                        self.pointer(at, None)
                        continue
                    self.pointer(at, up(len(self.buf), layout(f[1])[1]))
                    self.record(f[1])
                else:
                    records = f[1]
                    if not records:
                        self.pointer(at, None)
                        continue
                    table = self.push(8 * len(records), 8)
                    self.pointer(at, table)
                    for i, r in enumerate(records):
                        self.pointer(table + 8 * i, up(len(self.buf), layout(r)[1]))
                        self.record(r)
            else:
                s, a = SIZES[f[0]]
                cursor = up(cursor, a)
                self.put(start + cursor, f[0], f[1])
                cursor += s
        return start


for line in sys.stdin:
    if not line.strip():
        continue
    request = json.loads(line)
    blob = Blob(request["width"], ">" if request.get("swap") else "<")
    builders = {"controller": controller, "values": value_array, "avatar": avatar, "stateMachine": state_machine}
    blob.record(builders[request["kind"]](request["record"]))
    print(blob.buf.hex())
