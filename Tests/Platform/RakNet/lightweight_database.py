"""Independent writer and reader of the lightweight database's byte layouts.

  table JSON   prints the hex of the table described by JSON:
               {"columns": [[name, type], ...], "rows": [[id, [cell, ...]], ...]}
               with cells null, a number, a text or {"bin": hex}
  dump HEX     reads a serialized table and prints one line per column, row and cell
  update HEX   reads an update-row request (message ID first) and prints its fields
  query HEX    the same for a query-table request
"""
import json
import struct
import sys

NUMERIC, STRING, BINARY = 0, 1, 2


def write_table(desc):
    out = bytearray(struct.pack(">H", len(desc["columns"])))
    for name, kind in desc["columns"]:
        raw = name.encode("utf-8")
        out += struct.pack(">H", len(raw)) + raw + struct.pack(">B", kind)
    out += struct.pack(">I", len(desc["rows"]))
    for row_id, cells in desc["rows"]:
        out += struct.pack(">I", row_id)
        for (_, kind), cell in zip(desc["columns"], cells):
            if cell is None:
                out += b"\x00"
                continue
            out += b"\x01"
            if kind == NUMERIC:
                out += struct.pack(">d", cell)
            elif kind == STRING:
                raw = cell.encode("utf-8")
                out += struct.pack(">H", len(raw)) + raw
            else:
                raw = bytes.fromhex(cell["bin"])
                out += struct.pack(">I", len(raw)) + raw
    return bytes(out)


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.at + size > len(self.data):
            raise ValueError("short")
        value = struct.unpack_from(fmt, self.data, self.at)[0]
        self.at += size
        return value

    def raw(self, n):
        if self.at + n > len(self.data):
            raise ValueError("short")
        value = self.data[self.at:self.at + n]
        self.at += n
        return value

    def text(self):
        return self.raw(self.take(">H"))

    def value(self, kind):
        if kind == NUMERIC:
            return "num " + self.raw(8).hex()
        if kind == STRING:
            return "str " + self.text().hex()
        return "bin " + self.raw(self.take(">I")).hex()


def dump_table(data):
    r = Reader(data)
    lines, kinds = [], []
    for _ in range(r.take(">H")):
        name = r.text()
        kind = r.take(">B")
        kinds.append(kind)
        lines.append("column %s %d" % (name.hex(), kind))
    for _ in range(r.take(">I")):
        lines.append("row %d" % r.take(">I"))
        for kind in kinds:
            lines.append(" " + (r.value(kind) if r.take(">B") else "empty"))
    return lines


def dump_update(data):
    r = Reader(data)
    lines = ["id %d" % r.take(">B"), "version " + r.raw(3).hex(),
             "table " + r.text().hex(), "password " + r.text().hex(),
             "mode %d" % r.take(">B"), "has %d" % r.take(">B"), "row %d" % r.take(">I")]
    for _ in range(r.take(">H")):
        name = r.text()
        kind = r.take(">B")
        lines.append("cell %s %d %s" % (name.hex(), kind, r.value(kind) if r.take(">B") else "empty"))
    if r.at != len(data):
        raise ValueError("trailing bytes")
    return lines


def dump_query(data):
    r = Reader(data)
    lines = ["id %d" % r.take(">B"), "version " + r.raw(3).hex(),
             "table " + r.text().hex(), "password " + r.text().hex()]
    for _ in range(r.take(">H")):
        lines.append("column " + r.text().hex())
    for _ in range(r.take(">H")):
        name = r.text()
        kind = r.take(">B")
        operation = r.take(">B")
        lines.append("filter %s %d %d %s" % (name.hex(), kind, operation,
                                             r.value(kind) if r.take(">B") else "empty"))
    for _ in range(r.take(">H")):
        lines.append("row %d" % r.take(">I"))
    if r.at != len(data):
        raise ValueError("trailing bytes")
    return lines


if __name__ == "__main__":
    command, argument = sys.argv[1], sys.argv[2]
    if command == "table":
        print(write_table(json.loads(argument)).hex())
    elif command == "dump":
        print("\n".join(dump_table(bytes.fromhex(argument))))
    elif command == "update":
        print("\n".join(dump_update(bytes.fromhex(argument))))
    else:
        print("\n".join(dump_query(bytes.fromhex(argument))))
