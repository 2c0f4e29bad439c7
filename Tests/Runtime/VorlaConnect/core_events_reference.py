"""Reads the core events' JSON lines with Python's json module and checks
them against the expected envelopes, member order included.

core_events_reference.py CASES ENGINE_VERSION

CASES holds one case per line: name, the event's JSON text and the expected
JSON, separated by tabs. In the expected JSON a member's value may be
  "$hash"            XXH32 (seed 0x8F37154B) of the event's own os_ver, app_ver,
                     ENGINE_VERSION, rooted and debug flags (0/1), VR device
                     name and model (empty when absent);
  "$string", "$number", "$bool", "$array"  any value of that JSON type;
and a last member named "$more" lets the event have further members, unchecked.
Prints one line per mismatch, then "checked N".
"""
import json
import sys

import xxhash

SEED = 0x8F37154B


class Obj:
    def __init__(self, pairs):
        self.pairs = pairs

    def get(self, key, default=None):
        for k, v in self.pairs:
            if k == key:
                return v
        return default


def load(text):
    return json.loads(text, object_pairs_hook=Obj)


def device_hash(msg, engine):
    text = "%s%s%s%d%d%s%s" % (
        msg.get("os_ver", ""), msg.get("app_ver", ""), engine,
        1 if msg.get("rooted_jailbroken") else 0, 1 if msg.get("debug_build") else 0,
        msg.get("vr_device_name", ""), msg.get("vr_device_model", ""))
    return xxhash.xxh32(text.encode("utf-8"), seed=SEED).intdigest()


def kind(value):
    if isinstance(value, bool):
        return "bool"
    if isinstance(value, (int, float)):
        return "number"
    if isinstance(value, str):
        return "string"
    if isinstance(value, list):
        return "array"
    if isinstance(value, Obj):
        return "object"
    return "null"


def compare(actual, expected, path, owner, engine, out):
    if isinstance(expected, str) and expected.startswith("$"):
        if expected == "$hash":
            want = device_hash(owner, engine)
            if kind(actual) != "number" or actual != want:
                out.append("%s: %r, expected the hash %d" % (path, actual, want))
        elif kind(actual) != expected[1:]:
            out.append("%s: %r is no %s" % (path, actual, expected[1:]))
        return
    if kind(actual) != kind(expected):
        out.append("%s: %r, expected %r" % (path, actual, expected))
        return
    if isinstance(expected, Obj):
        keys = [k for k, _ in actual.pairs]
        want = [k for k, _ in expected.pairs]
        if want and want[-1] == "$more":
            want = want[:-1]
            keys = keys[:len(want)]
        if keys != want:
            out.append("%s: members %s, expected %s" % (path, keys, want))
            return
        for (k, a), (_, e) in zip(actual.pairs, expected.pairs[:len(want)]):
            compare(a, e, path + "." + k, actual, engine, out)
    elif isinstance(expected, list):
        if len(actual) != len(expected):
            out.append("%s: %d elements, expected %d" % (path, len(actual), len(expected)))
            return
        for i, (a, e) in enumerate(zip(actual, expected)):
            compare(a, e, "%s[%d]" % (path, i), owner, engine, out)
    elif actual != expected:
        out.append("%s: %r, expected %r" % (path, actual, expected))


def main():
    cases, engine = sys.argv[1], sys.argv[2]
    out = []
    count = 0
    with open(cases, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            name, text, expected = line.split("\t")
            count += 1
            try:
                actual = load(text)
            except ValueError as error:
                out.append("%s: not JSON (%s)" % (name, error))
                continue
            compare(actual, load(expected), name, actual, engine, out)
    for line in out:
        print(line)
    print("checked %d" % count)


if __name__ == "__main__":
    main()
