"""Reference model of the animation set bindings over a described clip set.

Input, one record a line:
  clip K none                      a missing clip or one without runtime data
  clip K data S D MUSCLEMAX        S streamed and D dense curves; MUSCLEMAX is
                                   the muscle table's largest curve index
  b PATH ATTR SCRIPT TYPE CUSTOM PPTR INT   a binding of the last clip
  c V1 V2 ...                      the last clip's constant curve values
Clip sets are separated by a line "next". Output: per set, the lists,
slots, constants, value entries and per-clip curve maps in the text form
the test prints for the built table, each set ended by a line "next".
"""
import sys
import zlib

import numpy as np

TRANSFORM, ANIMATOR, MUSCLE = 4, 95, 8
FLOAT, INT, POSITION, ROTATION, SCALE, NONE = 1, 3, 6, 7, 8, 10
TOLERANCE = np.float32(1e-6)
MAX_CURVE_INDEX = 0x7FFF


def kind(attribute):
    return 2 if attribute == 4 else attribute


def is_transform(b):
    return b["type"] == TRANSFORM


def curve_count(b):
    return {1: 3, 2: 4, 3: 3, 4: 3}.get(b["attr"], 1) if is_transform(b) else 1


def is_muscle(b):
    return b["type"] == ANIMATOR and b["custom"] == MUSCLE


def same(a, b):
    rotations = a["attr"] in (2, 4) and b["attr"] in (2, 4)
    return (a["path"] == b["path"] and kind(a["attr"]) == kind(b["attr"]) and a["type"] == b["type"]
            and (rotations or a["custom"] == b["custom"]) and a["pptr"] == b["pptr"] and a["script"] == b["script"])


def order_key(entry):
    b = entry["key"]
    if is_transform(b):
        binding = (0, kind(b["attr"]), b["path"])
    else:
        binding = (1, b["type"], b["pptr"], b["custom"], b["path"], b["script"], kind(b["attr"]))
    return (-entry["state"],) + binding


def build(lines):
    clips = []
    for line in lines:
        f = line.split()
        if not f:
            continue
        if f[0] == "clip":
            clip = {"index": int(f[1]), "data": f[2] == "data", "bindings": [], "constants": []}
            if clip["data"]:
                clip["sampled"] = int(f[3]) + int(f[4])
                clip["muscleMax"] = int(f[5])
            clips.append(clip)
        elif f[0] == "b":
            names = ("path", "attr", "script", "type", "custom", "pptr", "int")
            clips[-1]["bindings"].append(dict(zip(names, (int(v) for v in f[1:]))))
        elif f[0] == "c":
            clips[-1]["constants"] = [np.float32(float(v)) for v in f[1:]]

    entries = []

    def find(b):
        for e in entries:
            if same(e["key"], b):
                return e
        return None

    live = [c for c in clips if c["data"]]
    for clip in live:
        index = 0
        for b in clip["bindings"]:
            e = find(b)
            if e is None:
                e = {"key": b, "state": 0, "values": [np.float32(0)] * 4}
                entries.append(e)
            count = curve_count(b)
            if index < clip["sampled"] or not is_transform(b):
                e["state"] = 3
            elif e["state"] != 3:
                first = index - clip["sampled"]
                other_form = b["attr"] != e["key"]["attr"] or (b["attr"] == 4 and b["custom"] != e["key"]["custom"])
                if first + count > len(clip["constants"]) or other_form:
                    e["state"] = 3
                elif e["state"] == 0:
                    e["state"] = 2
                    e["values"][:count] = clip["constants"][first:first + count]
                elif any(not (np.abs(clip["constants"][first + i] - e["values"][i]) <= TOLERANCE) for i in range(count)):
                    e["state"] = 3
            index += count

    entries.sort(key=order_key)
    n = {"pos": 0, "rot": 0, "scale": 0, "float": 0, "int": 0, "pptr": 0}
    for e in entries:
        b = e["key"]
        if is_transform(b):
            slot = {1: (POSITION, "pos"), 3: (SCALE, "scale"), 2: (ROTATION, "rot"), 4: (ROTATION, "rot")}.get(b["attr"])
            if slot is None:
                e["type"], e["slot"] = NONE, -1
            else:
                e["type"], e["slot"] = slot[0], n[slot[1]]
                n[slot[1]] += 1
        elif b["pptr"]:
            e["type"], e["slot"] = INT, n["pptr"]
            n["pptr"] += 1
        elif b["int"]:
            e["type"], e["slot"] = INT, n["int"]
            n["int"] += 1
        elif is_muscle(b):
            e["type"], e["slot"] = NONE, -1
        else:
            e["type"], e["slot"] = FLOAT, n["float"]
            n["float"] += 1
    for e in entries:
        if not is_transform(e["key"]) and e["key"]["pptr"]:
            e["slot"] += n["int"]

    floats, ints, pptrs, transforms, constants = [], [], [], [], []
    animated = 0
    for e in entries:
        b = e["key"]
        if is_transform(b):
            if e["type"] == NONE:
                continue
            transforms.append(b)
            if e["state"] == 3:
                animated = len(transforms)
            else:
                constants += e["values"][:curve_count(b)]
        elif b["pptr"]:
            pptrs.append(b)
        elif b["int"]:
            ints.append(b)
        elif not is_muscle(b):
            floats.append(b)

    out = []
    for name, items in (("float", floats), ("int", ints), ("pptr", pptrs)):
        out += ["%s %d %d %d" % (name, b["path"], b["attr"], b["type"]) for b in items]
    out += ["transform %d %d" % (b["path"], b["attr"]) for b in transforms]
    out.append("animated %d" % animated)
    out.append("constants" + "".join(" %.9g" % v for v in constants))

    values = [(b["attr"], FLOAT, i) for i, b in enumerate(floats)]
    values += [(b["attr"], INT, i) for i, b in enumerate(ints)]
    values += [(b["attr"], INT, len(ints) + i) for i, b in enumerate(pptrs)]
    running = {POSITION: 0, ROTATION: 0, SCALE: 0}
    for b in transforms:
        t = {1: POSITION, 2: ROTATION, 4: ROTATION, 3: SCALE}[b["attr"]]
        values.append((b["path"], t, running[t]))
        running[t] += 1
    out += ["value %d %d %d" % v for v in values]
    gravity = zlib.crc32(b"GravityWeight")
    out.append("gravity %d" % next((i for i, v in enumerate(values) if v[0] == gravity and v[1] == FLOAT), -1))

    int_slots = n["int"] + n["pptr"]
    for clip in clips:
        k = clip["index"]
        if not clip["data"]:
            out.append("clip %d none" % k)
            continue
        maps = {"pos": [-1] * n["pos"], "quat": [-1] * n["rot"], "euler": [-1] * n["rot"], "order": [0] * n["rot"],
                "scale": [-1] * n["scale"], "float": [-1] * n["float"], "int": [-1] * int_slots, "ref": [0] * int_slots}

        def put(name, slot, index):
            if index <= MAX_CURVE_INDEX:
                maps[name][slot] = index

        index, last_varying_end = 0, 0
        for b in clip["bindings"]:
            e = find(b)
            t, slot = e["type"], e["slot"]
            if t == FLOAT:
                put("float", slot, index)
            elif t == INT:
                put("int", slot, index)
                if b["pptr"]:
                    maps["ref"][slot] = 1
            elif t == POSITION:
                put("pos", slot, index)
            elif t == SCALE:
                put("scale", slot, index)
            elif t == ROTATION:
                if b["attr"] == 4:
                    put("euler", slot, index)
                    maps["order"][slot] = b["custom"]
                elif b["attr"] == 2:
                    put("quat", slot, index)
            if e["state"] == 3:
                last_varying_end = index + curve_count(b)
            index += curve_count(b)
        out.append("clip %d total %d" % (k, max(last_varying_end, clip["muscleMax"] + 1)))
        for name in ("pos", "quat", "euler", "order", "scale", "float", "int", "ref"):
            out.append("clip %d %s%s" % (k, name, "".join(" %d" % v for v in maps[name])))
    return "\n".join(out) + "\n"


def main():
    sets = [[]]
    for line in sys.stdin:
        if line.strip() == "next":
            sets.append([])
        else:
            sets[-1].append(line)
    sys.stdout.write("".join(build(lines) + "next\n" for lines in sets[:-1]))


main()
