"""Independent references for the remote configuration and the connect records.

describe FILE     reads FILE with Python's json and prints one line per value,
                  in document order: "path kind value" (nested members as a.b,
                  array elements as a[0]); value is json.dumps of a scalar.
prefs-case SEED   prints a random configuration document on the first line,
                  then the "prefs" values Python's json finds in it, sorted by
                  the UTF-8 bytes of the key: "k<hex key> type value" with type
                  0 integer, 1 floating point, 2 boolean, 3 string (value
                  "s<hex>"; keys and texts as hex UTF-8); "unchanged" alone when there is no "prefs" object.
values-case SEED  prints a random persistent values text: the keys in a
                  random order, some left out, others added, any spacing.
values-check SEED FILE
                  checks that FILE, the values saved after restoring that
                  text into fresh values, holds every key in order with the
                  text's value (the initial one when the text left it out);
                  prints "ok" or what differs.
"""
import json
import random
import sys


def kind(v):
    if isinstance(v, bool):
        return "bool"
    if isinstance(v, int):
        return "int"
    if isinstance(v, float):
        return "float"
    if isinstance(v, str):
        return "str"
    if v is None:
        return "null"
    if isinstance(v, list):
        return "list"
    return "object"


def describe(path, v, out):
    if isinstance(v, list):
        out.append("%s list %d" % (path, len(v)))
        for i, e in enumerate(v):
            describe("%s[%d]" % (path, i), e, out)
    elif isinstance(v, tuple):  # an object as its pairs
        out.append("%s object %d" % (path, len(v)))
        for k, e in v:
            describe(k if not path else path + "." + k, e, out)
    else:
        out.append("%s %s %s" % (path, kind(v), json.dumps(v)))


def first_pairs(pairs):
    return tuple(pairs)


def prefs_expectation(doc_text):
    root = json.loads(doc_text, object_pairs_hook=first_pairs)
    if not isinstance(root, tuple):
        return ["unchanged"]
    prefs = next((v for k, v in root if k == "prefs"), None)
    if not isinstance(prefs, tuple):
        return ["unchanged"]
    values = {}
    for k, v in prefs:
        if k in values:
            continue
        if isinstance(v, bool):
            values[k] = "2 %d" % int(v)
        elif isinstance(v, int):
            if -2**31 <= v < 2**31:
                values[k] = "0 %d" % v
        elif isinstance(v, float):
            values[k] = "1 %r" % v
        elif isinstance(v, str):
            values[k] = "3 s" + v.encode("utf-8").hex()
    keys = sorted(values, key=lambda k: k.encode("utf-8"))
    return ["k%s %s" % (k.encode("utf-8").hex(), values[k]) for k in keys]


def random_key(rng):
    alphabet = "abcxyz_09 \"\\\n\u00e9\u4e2d\U0001f600"
    return "".join(rng.choice(alphabet) for _ in range(rng.randint(0, 4)))


def random_value(rng, depth=0):
    pick = rng.randint(0, 9)
    if pick == 0:
        return rng.randint(-2**31, 2**31 - 1)
    if pick == 1:
        return rng.choice([2**31, -2**31 - 1, 3000000000, 2**63 - 1, -2**63, 2**64 - 1])
    if pick == 2:
        return rng.choice([2.0, -0.5, 1e300, 5e-324, rng.uniform(-1e9, 1e9)])
    if pick == 3:
        return rng.random() < 0.5
    if pick == 4:
        return random_key(rng)
    if pick == 5:
        return None
    if pick == 6 and depth < 2:
        return [random_value(rng, depth + 1) for _ in range(rng.randint(0, 3))]
    if pick == 7 and depth < 2:
        return {random_key(rng): random_value(rng, depth + 1) for _ in range(rng.randint(0, 3))}
    return rng.randint(-5, 5)


def prefs_case(seed):
    rng = random.Random(seed)
    members = []
    for _ in range(rng.randint(0, 12)):
        members.append('%s:%s' % (json.dumps(random_key(rng), ensure_ascii=rng.random() < 0.5),
                                  json.dumps(random_value(rng), ensure_ascii=False)))
    prefs = "{" + ",".join(members) + "}"
    if seed % 7 == 3:
        prefs = rng.choice(["[]", "null", "1", '"x"'])
    sections = ['"analytics":{"enabled":true}', '"prefs":' + prefs]
    if seed % 11 == 5:
        sections = sections[:1]
    rng.shuffle(sections)
    return "{" + ",".join(sections) + "}"


VALUE_KEYS = [("config_etag", ""), ("app_info_hash", 0), ("app_installed", False), ("engine_ver", ""),
              ("app_ver", ""), ("custom_event_time", 0), ("custom_event_count", 0)]


def values_case(seed):
    rng = random.Random(seed)
    pairs = []
    for key, initial in VALUE_KEYS:
        if rng.random() < 0.2:
            continue
        if isinstance(initial, bool):
            value = rng.random() < 0.5
        elif isinstance(initial, str):
            value = random_key(rng) + rng.choice(["", "W/\"1\"", "\t\u00e9\U0001f600"])
        elif key == "custom_event_time":
            value = rng.choice([0, 1767139200000, 2**64 - 1, rng.randint(0, 2**64 - 1)])
        else:
            value = rng.choice([0, 1, 2**32 - 1, rng.randint(0, 2**32 - 1)])
        pairs.append((key, value))
    pairs.append(("unknown", [1, {"app_ver": "nested"}]))
    rng.shuffle(pairs)
    space = rng.choice(["", " ", "\n  "])
    return "{" + ("," + space).join("%s:%s%s" % (json.dumps(k), space, json.dumps(v, ensure_ascii=rng.random() < 0.5))
                                     for k, v in pairs) + "}"


def values_check(seed, path):
    given = dict(json.loads(values_case(seed)))
    with open(path, "rb") as f:
        saved = json.loads(f.read().decode("utf-8"), object_pairs_hook=list)
    expected = [(key, given.get(key, initial)) for key, initial in VALUE_KEYS]
    if saved != expected or any(type(a[1]) is not type(b[1]) for a, b in zip(saved, expected)):
        return "saved %r\nexpected %r" % (saved, expected)
    return "ok"


if __name__ == "__main__":
    if sys.argv[1] == "describe":
        with open(sys.argv[2], "rb") as f:
            root = json.loads(f.read().decode("utf-8"), object_pairs_hook=first_pairs)
        lines = []
        describe("", root, lines)
        print("\n".join(lines))
    elif sys.argv[1] == "values-case":
        sys.stdout.buffer.write(values_case(int(sys.argv[2])).encode("utf-8"))
    elif sys.argv[1] == "values-check":
        print(values_check(int(sys.argv[2]), sys.argv[3]))
    elif sys.argv[1] == "prefs-case":
        doc = prefs_case(int(sys.argv[2]))
        sys.stdout.buffer.write((doc + "\n" + "\n".join(prefs_expectation(doc)) + "\n").encode("utf-8"))
