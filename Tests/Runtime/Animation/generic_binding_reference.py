"""Reference hash, order and slot equality of generic bindings.

Reads one binding per line: pathHash attribute script typeID custom pptr int.
Prints "hash i h" per binding, then "less i j" and "same i j" for every
ordered pair where the relation holds. Scripts are compared by ID only.
"""
import sys

TRANSFORM = 4


def kind(attribute):
    return 2 if attribute == 4 else attribute


def hash_of(b):
    salt = 0x20002 if b["attr"] in (2, 4) else (b["attr"] * 0x10001) % 2**32
    return b["path"] ^ salt


def key(b):
    if b["type"] == TRANSFORM:
        return (0, kind(b["attr"]), b["path"])
    return (1, b["type"], b["pptr"], b["custom"], b["path"], b["script"], kind(b["attr"]))


def less(a, b):
    return key(a) < key(b)


def same(a, b):
    rotations = a["attr"] in (2, 4) and b["attr"] in (2, 4)
    return (a["path"] == b["path"] and kind(a["attr"]) == kind(b["attr"]) and a["type"] == b["type"]
            and (rotations or a["custom"] == b["custom"]) and a["pptr"] == b["pptr"] and a["script"] == b["script"])


def main():
    names = ("path", "attr", "script", "type", "custom", "pptr", "int")
    bindings = []
    for line in sys.stdin:
        if line.strip():
            bindings.append(dict(zip(names, (int(v) for v in line.split()))))
    out = []
    for i, b in enumerate(bindings):
        out.append("hash %d %d" % (i, hash_of(b)))
    for i, a in enumerate(bindings):
        for j, b in enumerate(bindings):
            if less(a, b):
                out.append("less %d %d" % (i, j))
            if same(a, b):
                out.append("same %d %d" % (i, j))
    print("\n".join(out))


main()
