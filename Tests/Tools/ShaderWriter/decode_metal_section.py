#!/usr/bin/env python3
"""An independent reader of a shader's Metal platform section, written with
struct and python-lz4 from the stored layout: the entries' program types,
keywords, program blobs (entry name and source), vertex inputs, constant
buffers with their members, and resources. Prints one line per fact.

Input file: u32 section count, per section (platform, offset, compressed
length, decompressed length) as u32, then the compressed bytes.
Usage: decode_metal_section.py FILE
"""
import struct
import sys

import lz4.block

METAL_PLATFORM = 14


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def word(self):
        (value,) = struct.unpack_from("<I", self.data, self.at)
        self.at += 4
        return value

    def text(self):
        n = self.word()
        value = self.data[self.at:self.at + n]
        self.at += (n + 3) & ~3
        return value


def entry(data):
    r = Reader(data)
    version, program_type = r.word(), r.word()
    for _ in range(4):
        r.word()
    keywords = [r.text().decode() for _ in range(r.word())]
    code = r.text()
    (source_offset,) = struct.unpack_from("<I", code, 0)
    name = code[4:min(source_offset, len(code))].split(b"\0")[0].decode()
    source = code[source_offset:].decode() if source_offset < len(code) else None
    source_map = r.word()
    inputs = [[r.word(), r.word()] for _ in range(r.word())]
    buffers = []
    for _ in range(r.word()):
        buffer = {"name": r.text().decode(), "size": r.word(), "members": []}
        for _ in range(r.word()):
            member = {"name": r.text().decode()}
            member["type"], member["rows"], member["columns"], member["matrix"], member["array"], member["offset"] = (
                r.word() for _ in range(6))
            buffer["members"].append(member)
        if version >= 201703280:
            assert r.word() == 0, "structures"
        buffers.append(buffer)
    resources = []
    for _ in range(r.word()):
        resource = {"name": r.text().decode(), "kind": r.word(), "index": r.word(), "extra": r.word()}
        if resource["kind"] == 0 and version >= 201708220:
            resource["multisampled"] = r.word()
        resources.append(resource)
    assert r.at == len(data), "bytes after the entry"
    return {"type": program_type, "keywords": keywords, "name": name, "source": source, "sourceMap": source_map,
            "inputs": inputs, "buffers": buffers, "resources": resources}


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    (count,) = struct.unpack_from("<I", data, 0)
    sections = [struct.unpack_from("<4I", data, 4 + 16 * i) for i in range(count)]
    blob_start = 4 + 16 * count
    print("platforms " + " ".join(str(s[0]) for s in sections))
    for platform, offset, compressed, decompressed in sections:
        if platform != METAL_PLATFORM:
            continue
        blob = lz4.block.decompress(data[blob_start + offset:blob_start + offset + compressed],
                                    uncompressed_size=decompressed)
        (n,) = struct.unpack_from("<I", blob, 0)
        table = [struct.unpack_from("<2I", blob, 4 + 8 * i) for i in range(n)]
        for i, (o, size) in enumerate(table):
            e = entry(blob[o:o + size])
            print("entry %d type %d name %s keywords %s source %s map %d inputs %s" % (
                i, e["type"], e["name"], ",".join(e["keywords"]) or "-",
                "none" if e["source"] is None else len(e["source"]), e["sourceMap"],
                ",".join("%d:%d" % tuple(p) for p in e["inputs"]) or "-"))
            for b in e["buffers"]:
                print("  buffer '%s' %d %s" % (b["name"], b["size"], " ".join(
                    "%s@%d:%d,%d,%d,%d,%d" % (m["name"], m["offset"], m["type"], m["rows"], m["columns"], m["matrix"],
                                            m["array"]) for m in b["members"])))
            for r in e["resources"]:
                print("  resource %s kind %d index %d extra %x%s" % (
                    r["name"], r["kind"], r["index"], r["extra"],
                    " multisampled %d" % r["multisampled"] if "multisampled" in r else ""))


if __name__ == "__main__":
    main()
