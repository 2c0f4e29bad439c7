#!/usr/bin/env python3
"""Independent writer of serialized object files holding SerializeTestAsset
objects, written with struct alone, for cross-checking the engine's reader and
writer. Usage: write_serialized_file.py OUT [--big] [--no-trees] [--engine TEXT]
[--platform N] [--version N] [--no-types] [--mixed-stripped]
[--behaviour builtin|unscripted] [-- OUT2 options...]...; each "--" starts
another file.

--version N writes format N (2 to 17, default 17). Files before format 16 name an
object's class in a 16-bit field, so they hold ShortIDTestAsset (same fields).
--no-types writes an empty type table; --mixed-stripped marks the second asset
stripped and the others not (formats 15 and 16); --behaviour adds a script
behaviour (class 114) whose script is object 12000 of the built-in resources
file, or one whose stored layout has no m_Script field. --old-player-settings
writes instead one player-settings record (class 129, path ID 1) of version 12
that has a few keys, two of them old names, and none of the splash screen."""
import struct
import sys

CLASS_ID = 90100
SHORT_CLASS_ID = 30100
BEHAVIOUR_CLASS_ID = 114
BUILTIN_SCRIPT_ID = 12000


def assets():
    out = []
    ids = [1, 2, 5]
    for n, path_id in enumerate(ids):
        other = ids[n + 1] if n + 1 < len(ids) else 0
        out.append(dict(path_id=path_id, name="asset%d" % n, value=100 + n, scale=0.5 * n,
                        samples=[float(n), n + 0.25], other=other, flag=n % 2 == 1))
    return out


class Stream:
    def __init__(self, e, align_words=True):
        self.e = e
        self.b = bytearray()
        self.align_words = align_words

    def pack(self, fmt, *values):
        self.b += struct.pack(self.e + fmt, *values)

    def align(self):
        while self.align_words and len(self.b) % 4:
            self.b.append(0)


def object_bytes(e, a, align):
    s = Stream(e, align)
    name = a["name"].encode()
    s.pack("i", len(name))
    s.b += name
    s.align()
    s.pack("if", a["value"], a["scale"])
    s.pack("i", len(a["samples"]))
    for v in a["samples"]:
        s.pack("f", v)
    s.align()
    s.pack("iq", 0, a["other"])
    s.pack("?", a["flag"])
    s.align()
    return bytes(s.b)


def behaviour_bytes(e, wide_ids):
    # m_GameObject, m_Enabled (padded to 4), m_Script into external 2.
    s = Stream(e)
    s.pack("iq" if wide_ids else "ii", 0, 0)
    s.pack("B", 1)
    s.align()
    s.pack("iq" if wide_ids else "ii", 2, BUILTIN_SCRIPT_ID)
    return bytes(s.b)


# (depth, type, name, size, is array, meta flags)
def asset_nodes(root_type):
    return [
        (0, root_type, "Base", -1, 0, 0x8000),
        (1, "string", "m_Name", -1, 0, 0x8000),
        (2, "Array", "Array", -1, 1, 0x4001),
        (3, "int", "size", 4, 0, 0x1),
        (3, "char", "data", 1, 0, 0x1),
        (1, "int", "m_Value", 4, 0, 0),
        (1, "float", "m_Scale", 4, 0, 0),
        (1, "vector", "m_Samples", -1, 0, 0x8000),
        (2, "Array", "Array", -1, 1, 0x4000),
        (3, "int", "size", 4, 0, 0),
        (3, "float", "data", 4, 0, 0),
        (1, "PPtr<Object>", "m_Other", 12, 0, 0),
        (2, "int", "m_FileID", 4, 0, 0x800001),
        (2, "SInt64", "m_PathID", 8, 0, 0x800001),
        (1, "bool", "m_Flag", 1, 0, 0x4000),
    ]


def behaviour_nodes(wide_ids, scripted):
    id_type, id_size = ("SInt64", 8) if wide_ids else ("int", 4)
    nodes = [
        (0, "MonoBehaviour", "Base", -1, 0, 0x8000),
        (1, "PPtr<GameObject>", "m_GameObject", 4 + id_size, 0, 0),
        (2, "int", "m_FileID", 4, 0, 0),
        (2, id_type, "m_PathID", id_size, 0, 0),
        (1, "UInt8", "m_Enabled", 1, 0, 0x4000),
    ]
    if scripted:
        nodes += [
            (1, "PPtr<MonoScript>", "m_Script", 4 + id_size, 0, 0),
            (2, "int", "m_FileID", 4, 0, 0),
            (2, id_type, "m_PathID", id_size, 0, 0),
        ]
    nodes.append((1, "string", "m_Name", -1, 0, 0x8000))
    nodes += [(2, "Array", "Array", -1, 1, 0x4001), (3, "int", "size", 4, 0, 0x1), (3, "char", "data", 1, 0, 0x1)]
    return nodes


PLAYER_SETTINGS_CLASS_ID = 129


def string_nodes(depth, name):
    return [(depth, "string", name, -1, 0, 0x8000), (depth + 1, "Array", "Array", -1, 1, 0x4001),
            (depth + 2, "int", "size", 4, 0, 0x1), (depth + 2, "char", "data", 1, 0, 0x1)]


def old_player_settings(e):
    """(nodes, body): version 12, the bundle version and the audio flag under old keys."""
    nodes = [(0, "PlayerSettings", "Base", -1, 0, 0x8000, 12)]
    nodes += string_nodes(1, "companyName") + string_nodes(1, "productName")
    nodes.append((1, "int", "defaultScreenOrientation", 4, 0, 0))
    nodes += string_nodes(1, "iPhoneBundleVersion")
    nodes.append((1, "bool", "Override IPod Music", 1, 0, 0x4000))
    s = Stream(e)
    for text in (b"Old Company", b"Old Product"):
        s.pack("i", len(text))
        s.b += text
        s.align()
    s.pack("i", 1)
    s.pack("i", 3)
    s.b += b"0.8"
    s.align()
    s.pack("?", True)
    s.align()
    return nodes, bytes(s.b)


def tree_blob(e, nodes):
    strings = bytearray()
    offsets = {}

    def offset(text):
        if text not in offsets:
            offsets[text] = len(strings)
            strings.extend(text.encode() + b"\0")
        return offsets[text]
    out = bytearray()
    for index, node in enumerate(nodes):
        depth, type_name, name, size, is_array, flags = node[:6]
        version = node[6] if len(node) > 6 else 1
        out += struct.pack(e + "HBBIIiiI", version, depth, is_array, offset(type_name), offset(name), size, index, flags)
    return struct.pack(e + "II", len(nodes), len(strings)) + bytes(out) + bytes(strings)


def tree_recursive(e, nodes, version):
    """Depth first; per node type, name, size, (v2: 4 skipped), index (not v3),
    array flag, version, meta flags (not v3), child count."""
    out = bytearray()

    def write(at):
        depth, type_name, name, size, is_array, flags = nodes[at]
        children = []
        j = at + 1
        while j < len(nodes) and nodes[j][0] > depth:
            if nodes[j][0] == depth + 1:
                children.append(j)
            j += 1
        out.extend(type_name.encode() + b"\0" + name.encode() + b"\0")
        out.extend(struct.pack(e + "i", size))
        if version == 2:
            out.extend(b"\0" * 4)
        if version != 3:
            out.extend(struct.pack(e + "i", at))
        out.extend(struct.pack(e + "ii", is_array, 1))
        if version != 3:
            out.extend(struct.pack(e + "I", flags))
        out.extend(struct.pack(e + "I", len(children)))
        for c in children:
            write(c)
    write(0)
    return bytes(out)


def write(args):
    out = args[0]

    def option(name, default):
        return args[args.index(name) + 1] if name in args else default
    big = "--big" in args
    v = int(option("--version", "17"))
    trees = "--no-trees" not in args or v < 13
    engine = option("--engine", "5.0.0a1")
    platform = int(option("--platform", "9"))
    behaviour = option("--behaviour", None)
    e = ">" if big else "<"
    wide_ids = v >= 14
    # Before meta flags were stored (format 3) nothing says where padding lies: none is written.
    aligned = v != 3

    class_id = CLASS_ID if v >= 16 else SHORT_CLASS_ID
    root_type = "SerializeTestAsset" if v >= 16 else "ShortIDTestAsset"
    # (class ID, nodes, script type index)
    types = [(class_id, asset_nodes(root_type), -1)]
    objects = []  # (path ID, type index, class ID, body, stripped, script type index)
    for n, a in enumerate(assets()):
        stripped = "--mixed-stripped" in args and n == 1
        objects.append((a["path_id"], 0, class_id, object_bytes(e, a, aligned), stripped, -1))
    script_types = []
    if behaviour is not None:
        scripted = behaviour == "builtin"
        if scripted and v >= 11:
            script_types.append((2, BUILTIN_SCRIPT_ID))
        script_index = 0 if script_types else -1
        types.append((BEHAVIOUR_CLASS_ID, behaviour_nodes(v >= 14, scripted), script_index))
        objects.append((9, 1, BEHAVIOUR_CLASS_ID, behaviour_bytes(e, v >= 14), False, script_index))
    if "--old-player-settings" in args:
        nodes, body = old_player_settings(e)
        types = [(PLAYER_SETTINGS_CLASS_ID, nodes, -1)]
        objects = [(1, 0, PLAYER_SETTINGS_CLASS_ID, body, False, -1)]
    if "--no-types" in args:
        types = []

    meta = Stream(e)
    if v >= 7:
        meta.b += engine.encode() + b"\0"
    if v >= 8:
        meta.pack("i", platform)
    if v >= 13:
        meta.pack("B", 1 if trees else 0)
    meta.pack("i", len(types))
    for cid, nodes, script_index in types:
        meta.pack("i", cid)
        if v >= 16:
            meta.pack("B", 0)
        if v >= 17:
            meta.pack("h", script_index)
        if v >= 13:
            if cid == BEHAVIOUR_CLASS_ID:
                meta.pack("IIII", 7, 7, 7, 7)
            meta.pack("IIII", 0, 0, 0, 0)
        if trees:
            meta.b += tree_blob(e, nodes) if v == 10 or v >= 12 else tree_recursive(e, nodes, v)
    if 7 <= v <= 13:
        meta.b += b"\0" * 4

    # Object data: from offset 0 of the file after a 16-byte header before format 9.
    data = bytearray()
    data_base = 0 if v >= 9 else 16
    records = []
    for path_id, type_index, cid, body, stripped, script_index in objects:
        while (data_base + len(data)) % 8:
            data.append(0)
        records.append((path_id, data_base + len(data), len(body), type_index, cid, stripped, script_index))
        data += body

    meta.pack("i", len(records))
    for path_id, start, size, type_index, cid, stripped, script_index in records:
        if v >= 14:
            meta.align()
            meta.pack("q", path_id)
        else:
            meta.pack("i", path_id)
        meta.pack("II", start, size)
        meta.pack("I", type_index if v >= 16 else cid)
        if v <= 15:
            meta.pack("h", cid)
        if v <= 10:
            meta.b += b"\0\0"
        if 11 <= v <= 16:
            meta.pack("h", script_index)
        if v in (15, 16):
            meta.pack("B", 1 if stripped else 0)
    if v >= 11:
        meta.pack("i", len(script_types))
        for file_index, local_id in script_types:
            meta.pack("i", file_index)
            if v >= 14:
                meta.align()
                meta.pack("q", local_id)
            else:
                meta.pack("i", local_id)
    externals = [((1, 2, 3, 4), 3, "other/file.assets")]
    if behaviour is not None:
        externals.append(((0, 0, 14, 0), 0, "library/vorla default resources"))
    meta.pack("i", len(externals))
    for guid, kind, path in externals:
        if v >= 6:
            meta.b += b"\0"
        if v >= 5:
            meta.pack("IIIIi", *guid, kind)
        meta.b += path.encode() + b"\0"
    if v >= 5:
        meta.b += b"\0"

    if v >= 9:
        data_offset = (20 + len(meta.b) + 15) // 16 * 16
        file_size = data_offset + len(data)
        header = struct.pack(">IIII", len(meta.b), file_size, v, data_offset) + bytes([1 if big else 0, 0, 0, 0])
        blob = bytearray(header + meta.b)
        blob += b"\0" * (data_offset - len(blob))
        blob += data
    else:
        metadata_size = 1 + len(meta.b)
        file_size = data_base + len(data) + metadata_size
        blob = bytearray(struct.pack(">IIII", metadata_size, file_size, v, 0))
        blob += data
        blob.append(1 if big else 0)
        blob += meta.b
    with open(out, "wb") as f:
        f.write(blob)


if __name__ == "__main__":
    job = []
    for arg in sys.argv[1:] + ["--"]:
        if arg == "--":
            write(job)
            job = []
        else:
            job.append(arg)
