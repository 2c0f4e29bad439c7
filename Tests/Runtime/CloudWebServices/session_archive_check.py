"""Independent reader of session archive folders and data blocks.

names ROOT: for each folder under ROOT, "<name> ok" when the name is
"%llu.%08x" of the decimal folder id and XXH32 (seed 0x8F37154B) of its "s",
else "<name> bad <expected>".
lines FILE: the file read as JSON lines; prints each line re-encoded compact
in its own member order, or "bad" for a line that is not JSON.
whole FILE: the file read as one JSON document, printed the same way.
"""
import json
import os
import sys

import xxhash

SEED = 0x8F37154B


def names(root):
    for name in sorted(os.listdir(root)):
        folder = os.path.join(root, name)
        header = b""
        if os.path.exists(os.path.join(folder, "s")):
            with open(os.path.join(folder, "s"), "rb") as f:
                header = f.read()
        folder_id = int(name.split(".")[0])
        expected = "%d.%08x" % (folder_id, xxhash.xxh32(header, seed=SEED).intdigest())
        print(name, "ok" if expected == name else "bad " + expected)


def dump(value):
    return json.dumps(value, separators=(",", ":"))


def lines(path):
    with open(path, "rb") as f:
        data = f.read().decode("utf-8")
    if not data.endswith("\n"):
        print("no final newline")
    for line in data.split("\n")[:-1]:
        try:
            print(dump(json.loads(line)))
        except ValueError:
            print("bad")


def whole(path):
    with open(path, "rb") as f:
        print(dump(json.loads(f.read().decode("utf-8"))))


if __name__ == "__main__":
    {"names": names, "lines": lines, "whole": whole}[sys.argv[1]](sys.argv[2])
