#!/usr/bin/env python3
"""Independent reader of the player's built data folder, written with struct
alone: parses the header, metadata, type trees, object table and externals of
each serialized file (format 17, platform 9), decodes every object through its
stored type tree and checks what start-up relies on. Usage:
check_player_data.py DATA_FOLDER [--self-test] [--metal] [--app SCRIPTS_FOLDER]
[--msaa TWIN_DATA_FOLDER]. With --app the first scene is the product's app
(every reference and stored call resolves; the methods it calls are declared
in the script sources under SCRIPTS_FOLDER), else the engine's test scene.
With --msaa the folder is the multisampled twin of TWIN_DATA_FOLDER: the level
the player starts in has four samples, and nothing else differs. Prints one
line per failed check and exits 1 when any failed."""
import io
import os
import re
import struct
import sys

# The built-in common strings of type trees, in order; their offsets are part of the format.
COMMON_LIST = (
    "AABB, AnimationClip, AnimationCurve, AnimationState, Array, Base, BitField, bitset, bool, char, ColorRGBA, "
    "Component, data, deque, double, dynamic_array, FastPropertyName, first, float, Font, GameObject, "
    "Generic Mono, GradientNEW, GUID, GUIStyle, int, list, long long, map, Matrix4x4f, MdFour, MonoBehaviour, "
    "MonoScript, m_ByteSize, m_Curve, m_EditorClassIdentifier, m_EditorHideFlags, m_Enabled, m_ExtensionPtr, "
    "m_GameObject, m_Index, m_IsArray, m_IsStatic, m_MetaFlag, m_Name, m_ObjectHideFlags, m_PrefabInternal, "
    "m_PrefabParentObject, m_Script, m_StaticEditorFlags, m_Type, m_Version, Object, pair, PPtr<Component>, "
    "PPtr<GameObject>, PPtr<Material>, PPtr<MonoBehaviour>, PPtr<MonoScript>, PPtr<Object>, PPtr<Prefab>, "
    "PPtr<Sprite>, PPtr<TextAsset>, PPtr<Texture>, PPtr<Texture2D>, PPtr<Transform>, Prefab, Quaternionf, "
    "Rectf, RectInt, RectOffset, second, set, short, size, SInt16, SInt32, SInt64, SInt8, staticvector, "
    "string, TextAsset, TextMesh, Texture, Texture2D, Transform, TypelessData, UInt16, UInt32, UInt64, UInt8, "
    "unsigned int, unsigned long long, unsigned short, vector, Vector2f, Vector3f, Vector4f, "
    "m_ScriptingClassIdentifier, Gradient, Type*, int2_storage, int3_storage, BoundsInt"
).split(", ")
COMMON_TABLE = {}
COMMON_SIZE = 0
for _word in COMMON_LIST:
    COMMON_TABLE[COMMON_SIZE] = _word
    COMMON_SIZE += len(_word) + 1


# Persistent class IDs and the class names their stored layouts carry.
CLASS_NAMES = {1: "GameObject", 4: "Transform", 20: "Camera", 23: "MeshRenderer", 33: "MeshFilter", 43: "Mesh", 5: "TimeManager", 13: "InputManager", 30: "GraphicsSettings",
               47: "QualitySettings", 78: "TagManager", 98: "DelayedCallManager", 129: "PlayerSettings",
               141: "BuildSettings", 150: "PreloadData", 300: "RuntimeInitializeOnLoadManager",
               301: "CloudWebServicesManager", 303: "VorlaAnalyticsManager", 305: "PerformanceReportingManager",
               114: "MonoBehaviour", 115: "MonoScript", 116: "MonoManager", 48: "Shader", 94: "ScriptMapper",
               21: "Material", 28: "Texture2D", 128: "Font", 55: "PhysicsManager"}
# The files the global managers refer to: the built-in resources, whose shaders the script mapper
# names, and the assets loaded by path, which the resource manager lists.
BUILTIN_RESOURCES = "Library/vorla default resources"
RESOURCES = "resources.assets"
# The data folder's file each external path opens.
EXTERNAL_FILES = {BUILTIN_RESOURCES: "vorla default resources", RESOURCES: RESOURCES}
BUILTIN_SHADERS = {17: "Hidden/InternalErrorShader", 68: "Hidden/Internal-Clear", 10754: "Hidden/BlitCopy",
                   10790: "Hidden/VR/BlitTexArraySlice", 10791: "Hidden/BlitCopyDepth", 10792: "Hidden/ConvertTexture",
                   10793: "Hidden/BlitToDepth", 10794: "Hidden/BlitToDepth_MSAA",
                   10795: "Hidden/VR/BlitTexArraySliceToDepth", 10796: "Hidden/VR/BlitTexArraySliceToDepth_MSAA",
                   10840: "Hidden/CubeBlend", 10841: "Hidden/CubeBlur", 10842: "Hidden/CubeCopy",
                   10920: "Unlit/Texture", 10950: "Hidden/GIDebug/TextureUV",
                   10951: "Hidden/GIDebug/UV1sAsPositions"}
# The GI debug views' properties, in order, with their defaults.
GI_DEBUG_PROPERTIES = {10950: [("_MainTex", 4, None), ("_StaticUV1", 2, [0, 0, 0, 0]),
                               ("_Decode_HDR", 1, [-1, 1, 0, 0]), ("_ConvertToLinearSpace", 2, [0, 0, 0, 0])],
                       10951: [("_Color", 0, [1, 1, 1, 1]), ("_StaticUV1", 2, [0, 0, 0, 0])]}
# What the script mapper names: the built-in shaders and the unlit colour shader.
# The UI, legacy-text and rich-text shaders: name, variant count, and whether
# their pass carries the stencil and colour-mask properties.
UI_SHADERS = {10770: ("UI/Default", 4, True), 10771: ("UI/DefaultETC1", 4, True), 10101: ("Hidden/Font", 1, False),
              10772: ("Scrivane/Distance Field", 48, True), 10773: ("Scrivane/Sprite", 4, True)}
STENCIL_PROPERTIES = ["_StencilRef", "_StencilPass", "_StencilCompare", "_StencilReadMask", "_StencilWriteMask",
                      "_ColorWriteMask"]
# The lit shaders: name, the keywords of each entry, and the pass count (the
# default diffuse's base pass without and with vertex lights, then its add pass
# without a light keyword, for point and for spot lights, its shadow caster,
# its G-buffer pass outside and in HDR, its motion vectors, its light pre-pass
# base pass and its pre-pass final pass outside and in HDR, its lightmapped
# base pass without and with the lightmap's direction, then its base pass
# with the screen-space shadow mask without and with vertex lights, its add
# pass with the mask and for shadowed spot lights, its meta pass, its base
# pass with the realtime lightmap without and with its direction and with the
# mask; the meta pass last), the halo and
# flare, the depth-normals and its combine shader, the deferred shading shader
# (its light pass by light type, outside and in HDR, then its final pass, then
# the directional light pass with the screen-space shadow mask, outside and in
# HDR, then spot and point lights with their maps, outside and in HDR), the
# stencil writer of the light volumes, the deferred reflections (reflection
# pass, emission pass outside and in HDR), and the motion-vector shader (object
# pass, camera motion onto the scene's depth and with depth copied), and the
# light pre-pass lighting (by light type, outside HDR in pass 0 and in HDR in
# pass 1, then shadowed directional, spot and point lights, outside and in HDR),
# the two sky shaders (six faces, a pass and an entry each; the gradient sphere),
# the projectors' colour shader and the screen-space shadow mask (per filter,
# cascades by distance and by sphere).
LIT_SHADERS = {10760: ("Standard", [[], ["VERTEXLIGHT_ON"], [], ["POINT"], ["SPOT"], [], [], ["VORLA_HDR_ON"], [],
                                    [], [], ["VORLA_HDR_ON"], ["LIGHTMAP_ON"],
                                    ["LIGHTMAP_ON", "DIRLIGHTMAP_COMBINED"], ["SHADOWS_SCREEN"],
                                    ["VERTEXLIGHT_ON", "SHADOWS_SCREEN"], ["SHADOWS_SCREEN"],
                                    ["SPOT", "SHADOWS_DEPTH"], ["POINT", "SHADOWS_CUBE"], [], ["DYNAMICLIGHTMAP_ON"],
                                    ["DYNAMICLIGHTMAP_ON", "DIRLIGHTMAP_COMBINED"],
                                    ["DYNAMICLIGHTMAP_ON", "SHADOWS_SCREEN"]], 8),
               10761: ("Hidden/Internal-Halo", [[]], 1), 10762: ("Hidden/Internal-Flare", [[]], 1),
               10763: ("Hidden/Internal-DepthNormalsTexture", [[]], 1),
               10764: ("Hidden/Internal-CombineDepthNormals", [[]], 1),
               10765: ("Hidden/Internal-DeferredShading",
                       [[], ["POINT"], ["SPOT"], ["VORLA_HDR_ON"], ["VORLA_HDR_ON", "POINT"], ["VORLA_HDR_ON", "SPOT"],
                        [], ["SHADOWS_SCREEN"], ["VORLA_HDR_ON", "SHADOWS_SCREEN"], ["SPOT", "SHADOWS_DEPTH"],
                        ["POINT", "SHADOWS_CUBE"], ["VORLA_HDR_ON", "SPOT", "SHADOWS_DEPTH"],
                        ["VORLA_HDR_ON", "POINT", "SHADOWS_CUBE"]], 2),
               10766: ("Hidden/Internal-StencilWrite", [[]], 1),
               10810: ("Hidden/Internal-DeferredReflections", [[], [], ["VORLA_HDR_ON"]], 2),
               10800: ("Hidden/Internal-MotionVectors", [[], [], []], 3),
               10820: ("Hidden/Internal-PrePassLighting",
                       [[], ["POINT"], ["SPOT"], ["VORLA_HDR_ON"], ["VORLA_HDR_ON", "POINT"], ["VORLA_HDR_ON", "SPOT"],
                        ["SHADOWS_SCREEN"], ["SPOT", "SHADOWS_DEPTH"], ["POINT", "SHADOWS_CUBE"],
                        ["VORLA_HDR_ON", "SHADOWS_SCREEN"], ["VORLA_HDR_ON", "SPOT", "SHADOWS_DEPTH"],
                        ["VORLA_HDR_ON", "POINT", "SHADOWS_CUBE"]], 2),
               10830: ("Skybox/SixFaces", [[]] * 6, 6), 10831: ("Skybox/Gradient", [[]], 1),
               10870: ("Hidden/Internal-ProjectedColor", [[]], 1),
               10850: ("Hidden/Internal-ScreenSpaceShadows", [[], ["SHADOWS_SPLIT_SPHERES"]] * 4, 1)}
# The screen-space shadow mask's sub-shaders by their "ShadowmapFilter" tag, the plain one first.
SCREEN_SPACE_SHADOW_FILTERS = [None, "PCF_SOFT", "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS",
                               "HardShadow_FORCE_INV_PROJECTION_IN_PS"]
MAPPED_SHADERS = {**BUILTIN_SHADERS, **{k: v[0] for k, v in LIT_SHADERS.items()},
                  10753: "Unlit/Color", 9000: "Hidden/Internal-GUITexture",
                  9001: "Hidden/Internal-GUITextureClip", 9002: "Hidden/Internal-GUITextureClipText",
                  9003: "Hidden/Internal-GUIRoundedRect",
                  **{k: v[0] for k, v in UI_SHADERS.items()}}


class Fail(Exception):
    pass


class Cursor:
    def __init__(self, data, pos, end, e):
        self.data, self.pos, self.end, self.e = data, pos, end, e

    def take(self, fmt):
        size = struct.calcsize(self.e + fmt)
        if self.pos + size > self.end:
            raise Fail("read past the end at %d" % self.pos)
        values = struct.unpack_from(self.e + fmt, self.data, self.pos)
        self.pos += size
        return values if len(values) > 1 else values[0]

    def cstring(self):
        nul = self.data.index(b"\0", self.pos, self.end)
        text = self.data[self.pos:nul].decode("utf-8")
        self.pos = nul + 1
        return text

    def align(self, base):
        while (self.pos - base) % 4:
            self.pos += 1


def read_tree(c):
    count, string_size = c.take("II")
    if c.pos + 24 * count + string_size > c.end:
        raise Fail("type tree runs past the metadata")
    nodes = []
    raw = []
    for _ in range(count):
        raw.append(c.take("HBBIIiiI"))
    strings = c.data[c.pos:c.pos + string_size]
    c.pos += string_size

    def text(offset):
        if offset & 0x80000000:
            key = offset & 0x7FFFFFFF
            if key not in COMMON_TABLE:
                raise Fail("common-string offset %d is not an entry" % key)
            return COMMON_TABLE[key]
        nul = strings.index(b"\0", offset)
        return strings[offset:nul].decode("utf-8")

    for version, depth, is_array, type_off, name_off, size, index, flags in raw:
        nodes.append(dict(version=version, depth=depth, array=is_array, type=text(type_off), name=text(name_off),
                          size=size, index=index, flags=flags))
    return nodes


def parse(path):
    f = parse_bytes(open(path, "rb").read())
    f["path"] = path
    return f


def parse_bytes(data):
    if len(data) < 20:
        raise Fail("shorter than the header")
    meta_size, file_size, version, data_offset = struct.unpack_from(">IIII", data, 0)
    endian = data[16]
    if version != 17:
        raise Fail("format version %d, expected 17" % version)
    if file_size != len(data):
        raise Fail("header file size %d, file has %d bytes" % (file_size, len(data)))
    if endian not in (0, 1):
        raise Fail("endianness byte %d" % endian)
    if data_offset < 20 + meta_size or data_offset > file_size:
        raise Fail("data offset %d overlaps the metadata" % data_offset)
    e = ">" if endian else "<"
    c = Cursor(data, 20, 20 + meta_size, e)
    f = dict(e=e, data=data, type_offsets=[])
    f["engine"] = c.cstring()
    f["platform"] = c.take("i")
    f["trees"] = c.take("B") != 0
    types = []
    for _ in range(c.take("i")):
        f["type_offsets"].append(c.pos)
        class_id = c.take("i")
        stripped = c.take("B")
        script_index = c.take("h")
        if class_id in (114, -1):
            c.take("4I")
        c.take("4I")
        tree = read_tree(c) if f["trees"] else None
        types.append(dict(class_id=class_id, stripped=stripped, script=script_index, tree=tree))
    f["types"] = types
    objects = []
    for _ in range(c.take("i")):
        c.align(20)
        path_id, start, size, type_index = c.take("qIII")
        if type_index >= len(types):
            raise Fail("object %d names type %d of %d" % (path_id, type_index, len(types)))
        if data_offset + start + size > file_size:
            raise Fail("object %d runs past the file" % path_id)
        objects.append(dict(path_id=path_id, start=data_offset + start, size=size, type=types[type_index]))
    f["objects"] = objects
    f["scripts"] = []
    for _ in range(c.take("i")):
        index = c.take("i")
        c.align(20)
        f["scripts"].append((index, c.take("q")))
    f["externals"] = []
    for _ in range(c.take("i")):
        c.cstring()
        guid = c.take("4I")
        kind = c.take("i")
        f["externals"].append((guid, kind, c.cstring()))
    c.cstring()
    if c.pos != 20 + meta_size:
        raise Fail("metadata ends at %d, header says %d" % (c.pos - 20, meta_size))
    return f


PRIMITIVES = {
    "bool": "?", "char": "B", "SInt8": "b", "UInt8": "B", "short": "h", "SInt16": "h", "UInt16": "H",
    "unsigned short": "H", "int": "i", "SInt32": "i", "unsigned int": "I", "UInt32": "I", "float": "f",
    "double": "d", "long long": "q", "SInt64": "q", "UInt64": "Q", "unsigned long long": "Q",
}


def children(nodes, i):
    depth = nodes[i]["depth"]
    j = i + 1
    out = []
    while j < len(nodes) and nodes[j]["depth"] > depth:
        if nodes[j]["depth"] == depth + 1:
            out.append(j)
        j += 1
    return out


def decode(nodes, i, c, base):
    n = nodes[i]
    kids = children(nodes, i)
    if n["array"]:
        count = c.take("i")
        if count < 0 or count > 1 << 24:
            raise Fail("array %s has %d elements" % (n["name"], count))
        element = kids[1]
        value = [decode(nodes, element, c, base) for _ in range(count)]
        if nodes[element]["type"] == "char":
            value = bytes(value)
    elif n["type"] == "TypelessData":
        count = c.take("i")
        value = bytes(c.data[c.pos:c.pos + count])
        c.pos += count
    elif not kids and n["size"] == 0:
        value = {}
    elif not kids:
        if n["type"] not in PRIMITIVES:
            raise Fail("leaf of unknown type %s" % n["type"])
        fmt = PRIMITIVES[n["type"]]
        if struct.calcsize(fmt) != n["size"]:
            raise Fail("%s %s stored with size %d" % (n["type"], n["name"], n["size"]))
        value = c.take(fmt)
    else:
        fields = {}
        for k in kids:
            fields[nodes[k]["name"]] = decode(nodes, k, c, base)
        value = fields
        if len(kids) == 1 and nodes[kids[0]]["array"]:
            value = fields[nodes[kids[0]]["name"]]
            # Characters are text only inside a string; other char arrays stay bytes.
            if n["type"] == "string":
                value = value.decode("utf-8")
    if n["flags"] & 0x4000:
        c.align(base)
    return value


def with_reserved_build_slots(tree):
    # The build settings store six reserved bytes after "buildGUID" and one
    # after "hasLocalLightShadows" that their type tree does not name.
    reserved = dict(version=1, depth=1, array=0, type="UInt8", name="reserved", size=1, index=-1, flags=0)
    result = []
    pending = 0
    for n in tree + [dict(depth=0)]:
        if n["depth"] <= 1:
            result.extend([dict(reserved) for _ in range(pending)])
            pending = {"buildGUID": 6, "hasLocalLightShadows": 1}.get(n.get("name"), 0) if n["depth"] == 1 else 0
        result.append(n)
    return result[:-1]


def with_reserved_splash_slots(tree):
    # The player settings store a reserved bool (then alignment) and a reserved
    # float after "m_ShowVorlaSplashScreen" that their type tree does not name;
    # the alignment in the tree belongs to the reserved bool.
    result = []
    for n in tree:
        if n["depth"] == 1 and n["name"] == "m_ShowVorlaSplashScreen":
            result.append(dict(n, flags=n["flags"] & ~0x4000))
            base = dict(version=1, depth=1, array=0, name="reserved", index=-1)
            result.append(dict(base, type="bool", size=1, flags=0x4000))
            result.append(dict(base, type="float", size=4, flags=0))
        else:
            result.append(n)
    return result


def read_object(f, obj):
    tree = obj["type"]["tree"]
    if tree is None:
        raise Fail("object %d has no type tree" % obj["path_id"])
    if obj["type"]["class_id"] == 141:
        tree = with_reserved_build_slots(tree)
    if obj["type"]["class_id"] == 129:
        tree = with_reserved_splash_slots(tree)
    c = Cursor(f["data"], obj["start"], obj["start"] + obj["size"], f["e"])
    value = decode(tree, 0, c, obj["start"])
    if c.pos != obj["start"] + obj["size"]:
        raise Fail("object %d of class %d: tree covers %d of %d bytes" %
                   (obj["path_id"], obj["type"]["class_id"], c.pos - obj["start"], obj["size"]))
    return value


class Checker:
    def __init__(self):
        self.failures = 0

    def check(self, ok, text):
        if not ok:
            self.failures += 1
            print("FAIL: " + text)
        return ok


def field_names(tree):
    return [(n["type"], n["name"]) for n in tree if n["depth"] == 1]


def check_folder(folder, app_scripts=None):
    ck = Checker()
    known = {"AABB": 0, "Array": 49, "int": 222, "m_Name": 427, "m_Script": 490, "SInt32": 807, "UInt32": 914,
             "unsigned int": 934, "BoundsInt": 1083}
    ck.check(COMMON_SIZE == 1093 and all(COMMON_TABLE.get(o) == w for w, o in known.items()),
             "common-string table (%d bytes)" % COMMON_SIZE)
    files = {}
    for name in ("globalgamemanagers", "globalgamemanagers.assets", "sharedassets0.assets", "level0",
                 "vorla default resources", RESOURCES):
        try:
            f = parse(folder + "/" + name)
        except (Fail, OSError, ValueError, UnicodeDecodeError) as error:
            ck.check(False, "%s: %s" % (name, error))
            continue
        ck.check(f["platform"] == 9, "%s: target platform %d" % (name, f["platform"]))
        ck.check(f["trees"], "%s: written without type trees" % name)
        externals = [e[2] for e in f["externals"]]
        # The app's rich texts name a font asset of the resources file; the shared
        # assets list what the scene refers to in the other files.
        expected = {"globalgamemanagers": [BUILTIN_RESOURCES, RESOURCES],
                    "level0": [BUILTIN_RESOURCES] + ([RESOURCES] if app_scripts is not None else []),
                    RESOURCES: [BUILTIN_RESOURCES]}.get(name, [])
        if name == "sharedassets0.assets":
            ck.check(len(set(externals)) == len(externals) and set(externals) <= {BUILTIN_RESOURCES, RESOURCES} and
                     f["scripts"] == [], "%s: unexpected externals %r or script types" % (name, externals))
        else:
            ck.check(externals == expected and f["scripts"] == [],
                     "%s: unexpected externals %r or script types" % (name, externals))
        ids = [o["path_id"] for o in f["objects"]]
        ck.check(ids == sorted(ids) and len(set(ids)) == len(ids), "%s: path IDs not ascending and unique" % name)
        # Script objects of different classes have trees of their own.
        classes = [t["class_id"] for t in f["types"] if t["class_id"] != 114]
        ck.check(len(set(classes)) == len(classes), "%s: a class listed twice" % name)
        values = {}
        for o in f["objects"]:
            tree = o["type"]["tree"]
            ck.check(tree[0]["name"] == "Base" and tree[0]["depth"] == 0, "%s: object %d root node is %s" %
                     (name, o["path_id"], tree[0]["name"]))
            known = CLASS_NAMES.get(o["type"]["class_id"])
            ck.check(known is None or tree[0]["type"] == known, "%s: object %d of class %d stored as %s" %
                     (name, o["path_id"], o["type"]["class_id"], tree[0]["type"]))
            ck.check(all(tree[k]["depth"] <= tree[k - 1]["depth"] + 1 for k in range(1, len(tree))),
                     "%s: object %d tree is not depth-first" % (name, o["path_id"]))
            try:
                values[o["path_id"]] = (o["type"]["class_id"], tree[0]["type"], read_object(f, o))
            except (Fail, ValueError, UnicodeDecodeError) as error:
                ck.check(False, "%s: object %d: %s" % (name, o["path_id"], error))
        f["values"] = values
        files[name] = f
    if ck.failures == 0:
        check_contents(ck, files, app_scripts)
    return ck.failures


def check_msaa_twin(folder, twin):
    """The multisampled twin differs from its folder only in the sample count
    of the level the player starts in: four there, fewer in the other."""
    ck = Checker()
    if not ck.check(twin is not None and os.path.isdir(twin), "--msaa: no twin folder %r" % (twin,)):
        return ck.failures
    names = sorted(os.path.relpath(os.path.join(root, name), folder)
                   for root, _, found in os.walk(folder) for name in found)
    twin_names = sorted(os.path.relpath(os.path.join(root, name), twin)
                        for root, _, found in os.walk(twin) for name in found)
    ck.check(names == twin_names, "MSAA twin: files %r, the twin has %r" %
             (sorted(set(names) ^ set(twin_names)), len(twin_names)))
    for name in set(names) & set(twin_names):
        if name == "globalgamemanagers":
            continue
        with open(os.path.join(folder, name), "rb") as a, open(os.path.join(twin, name), "rb") as b:
            ck.check(a.read() == b.read(), "MSAA twin: %s differs" % name)

    def managers(data):
        f = parse(os.path.join(data, "globalgamemanagers"))
        return {o["path_id"]: read_object(f, o) for o in f["objects"]}

    try:
        ours, theirs = managers(folder), managers(twin)
    except (Fail, OSError, ValueError, UnicodeDecodeError) as error:
        ck.check(False, "MSAA twin: globalgamemanagers: %s" % error)
        return ck.failures
    quality, twin_quality = ours.get(12), theirs.get(12)
    if not ck.check(isinstance(quality, dict) and isinstance(twin_quality, dict) and
                    quality.get("m_CurrentQuality") == twin_quality.get("m_CurrentQuality"),
                    "MSAA twin: QualitySettings %r, the twin's %r" % (type(quality), type(twin_quality))):
        return ck.failures
    current = quality["m_CurrentQuality"]
    samples = quality["m_QualitySettings"][current].get("antiAliasing")
    twin_samples = twin_quality["m_QualitySettings"][current].get("antiAliasing")
    ck.check(samples == 4 and twin_samples in (0, 1, 2), "MSAA twin: antiAliasing %r, the twin's %r" %
             (samples, twin_samples))
    # With the twin's sample count put back, every manager is the twin's.
    quality["m_QualitySettings"][current]["antiAliasing"] = twin_samples
    differing = sorted(k for k in set(ours) | set(theirs) if ours.get(k) != theirs.get(k))
    ck.check(not differing, "MSAA twin: globalgamemanagers objects %r differ beyond the sample count" % differing)
    return ck.failures


def self_test(folder, app_scripts=None):
    # The checks must catch a broken file: each damaged copy has to fail.
    import os
    import shutil
    import tempfile

    def platform_8(b):
        at = b.index(b"\0", 20) + 1
        b[at:at + 4] = struct.pack("<i", 8)

    def object_size_plus_4(b):
        f = parse_bytes(bytes(b))
        o = f["objects"][0]
        rec = b.rfind(struct.pack("<qII", o["path_id"], o["start"] - struct.unpack_from(">I", b, 12)[0], o["size"]))
        b[rec + 12:rec + 16] = struct.pack("<I", o["size"] + 4)

    def truncated(b):
        del b[len(b) - 1:]

    def no_preload_data(b):
        f = parse_bytes(bytes(b))
        b[f["type_offsets"][0]:f["type_offsets"][0] + 4] = struct.pack("<i", 49)

    cases = [("globalgamemanagers", platform_8), ("level0", object_size_plus_4), ("level0", truncated),
             ("sharedassets0.assets", no_preload_data)]
    failures = 0
    for name, damage in cases:
        work = tempfile.mkdtemp()
        try:
            copy = os.path.join(work, "Data")
            shutil.copytree(folder, copy)
            data = bytearray(open(os.path.join(copy, name), "rb").read())
            damage(data)
            open(os.path.join(copy, name), "wb").write(bytes(data))
            print("-- damaged %s: %s" % (name, damage.__name__))
            if check_folder(copy, app_scripts) == 0:
                print("FAIL: damaged %s (%s) passed the checks" % (name, damage.__name__))
                failures += 1
        finally:
            shutil.rmtree(work)
    return failures


def main():
    global METAL_TWIN
    folder = sys.argv[1]
    args = sys.argv[2:]
    METAL_TWIN = "--metal" in args
    app_scripts = args[args.index("--app") + 1] if "--app" in args[:-1] else None
    failures = check_folder(folder, app_scripts)
    if "--msaa" in args:
        twin = args[args.index("--msaa") + 1] if "--msaa" in args[:-1] else None
        failures += check_msaa_twin(folder, twin)
    if failures == 0 and "--self-test" in args:
        failures = self_test(folder, app_scripts)
    print("%d checks failed" % failures if failures else "player data ok")
    return 1 if failures else 0


def check_contents(ck, files, app_scripts=None):
    engine = files["globalgamemanagers"]["engine"]
    for name, f in files.items():
        ck.check(f["engine"] == engine, "%s: engine version %r differs from %r" % (name, f["engine"], engine))

    # The manager of global slot i at local identifier i + 1, with its class.
    managers = files["globalgamemanagers"]["values"]
    slots = {0: (129, "PlayerSettings"), 1: (13, "InputManager"), 2: (78, "TagManager"), 4: (94, "ScriptMapper"),
             5: (116, "MonoManager"),
             6: (30, "GraphicsSettings"),
             7: (5, "TimeManager"), 8: (98, "DelayedCallManager"), 9: (55, "PhysicsManager"),
             10: (141, "BuildSettings"), 11: (47, "QualitySettings"), 12: (147, "ResourceManager"),
             14: (155, "MasterServerInterface"),
             18: (300, "RuntimeInitializeOnLoadManager"), 19: (301, "CloudWebServicesManager"),
             20: (303, "VorlaAnalyticsManager"), 23: (305, "PerformanceReportingManager")}
    for slot, (class_id, class_name) in slots.items():
        entry = managers.get(slot + 1)
        if not ck.check(entry is not None, "globalgamemanagers: no object at %d (slot %d)" % (slot + 1, slot)):
            continue
        ck.check(entry[0] == class_id, "globalgamemanagers: slot %d holds class %d" % (slot, entry[0]))
        if class_name:
            ck.check(entry[1] == class_name, "globalgamemanagers: slot %d tree names %s" % (slot, entry[1]))
    settings = managers.get(1)
    if settings and isinstance(settings[2], dict):
        ck.check(settings[2].get("m_StackTraceTypes") == [1] * 6 and settings[2].get("bundleVersion") == "1.0",
                 "PlayerSettings defaults %r" % ({k: settings[2].get(k) for k in ("m_StackTraceTypes", "bundleVersion")},))
    build = managers.get(11)
    if build and ck.check(isinstance(build[2], dict), "BuildSettings not a record"):
        scenes = build[2].get("scenes")
        ck.check(isinstance(scenes, list) and len(scenes) >= 1 and all(isinstance(s, str) and s for s in scenes),
                 "BuildSettings scenes %r" % (scenes,))
        ck.check(build[2].get("m_Version") == engine, "BuildSettings version %r" % build[2].get("m_Version"))
        apis = build[2].get("m_GraphicsAPIs")
        ck.check(apis == ([16, 11, 8] if METAL_TWIN else [11, 8]), "BuildSettings graphics APIs %r" % (apis,))
        flags = {k: build[2].get(k) for k in ("hasShadows", "hasSoftShadows", "hasLocalLightShadows")}
        ck.check(all(v in (1, True) for v in flags.values()), "BuildSettings shadow flags %r" % (flags,))
    scripts = managers.get(6)
    if scripts and ck.check(isinstance(scripts[2], dict), "MonoManager not a record"):
        names = scripts[2].get("m_AssemblyNames")
        ck.check(isinstance(names, list) and names[:2] == ["VorlaEngine.dll", "VorlaEngine.CoreModule.dll"],
                 "MonoManager assemblies %r" % (names,))
        # The social platform's module, where its native side finds the class it calls back.
        ck.check(isinstance(names, list) and "VorlaEngine.GameCenterModule.dll" in names, "MonoManager assemblies %r" % (names,))
        # The audio module's, where the camera texture's script classes live.
        ck.check(isinstance(names, list) and "VorlaEngine.AudioModule.dll" in names, "MonoManager assemblies %r" % (names,))
        # The web-request modules', where script requests and the legacy download object live.
        for name in ("VorlaEngine.VorlaWebRequestModule.dll", "VorlaEngine.VorlaWebRequestWWWModule.dll"):
            ck.check(isinstance(names, list) and name in names, "MonoManager assemblies %r" % (names,))
        # The connect module's, where the session service and the remote settings call back.
        ck.check(isinstance(names, list) and "VorlaEngine.VorlaConnectModule.dll" in names,
                 "MonoManager assemblies %r" % (names,))
        # The immediate-mode GUI module's, where the GUI manager calls its scripts.
        ck.check(isinstance(names, list) and "VorlaEngine.IMGUIModule.dll" in names,
                 "MonoManager assemblies %r" % (names,))
        # The analytics module's, where script code sends its custom events.
        ck.check(isinstance(names, list) and "VorlaEngine.VorlaAnalyticsModule.dll" in names,
                 "MonoManager assemblies %r" % (names,))
        types = scripts[2].get("m_AssemblyTypes")
        ck.check(isinstance(types, list) and isinstance(names, list) and len(types) == len(names),
                 "MonoManager assembly types %r" % (types,))
    physics = managers.get(10)
    if physics and ck.check(isinstance(physics[2], dict), "PhysicsManager not a record"):
        nodes = next(o["type"]["tree"] for o in files["globalgamemanagers"]["objects"] if o["path_id"] == 10)
        ck.check(nodes[0]["version"] == 7, "PhysicsManager stored version %d" % nodes[0]["version"])
        names = [name for _, name in field_names(nodes)]
        ck.check(names == ["m_Gravity", "m_DefaultMaterial", "m_BounceThreshold", "m_SleepThreshold",
                           "m_DefaultContactOffset", "m_DefaultSolverIterations", "m_DefaultSolverVelocityIterations",
                           "m_QueriesHitBackfaces", "m_QueriesHitTriggers", "m_EnableAdaptiveForce",
                           "m_ClothInterCollisionDistance", "m_ClothInterCollisionStiffness", "m_ContactsGeneration",
                           "m_LayerCollisionMatrix", "m_AutoSimulation", "m_AutoSyncTransforms",
                           "m_ClothInterCollisionSettingsToggle", "m_ContactPairsMode", "m_BroadphaseType",
                           "m_WorldBounds", "m_WorldSubdivisions"], "PhysicsManager fields %r" % (names,))
        types = dict((name, kind) for kind, name in field_names(nodes))
        kinds = (types.get("m_DefaultMaterial"), types.get("m_LayerCollisionMatrix"), types.get("m_WorldBounds"))
        ck.check(kinds == ("PPtr<PhysicMaterial>", "vector", "AABB"), "PhysicsManager field types %r" % (kinds,))
        p = physics[2]
        g = p.get("m_Gravity") or {}
        f32 = lambda v: struct.unpack("<f", struct.pack("<f", v))[0]
        defaults = (g.get("x"), g.get("y"), g.get("z"), p.get("m_SleepThreshold"), p.get("m_DefaultContactOffset"),
                    p.get("m_DefaultSolverIterations"), p.get("m_DefaultSolverVelocityIterations"))
        ck.check(defaults == (0.0, f32(-9.81), 0.0, f32(0.005), f32(0.01), 6, 1), "PhysicsManager defaults %r" % (defaults,))
        matrix = p.get("m_LayerCollisionMatrix")
        ck.check(matrix == [0xFFFFFFFF] * 32, "PhysicsManager layer matrix %r" % (matrix,))
        settings = {k: p.get(k) for k in ("m_BounceThreshold", "m_QueriesHitBackfaces", "m_QueriesHitTriggers",
                                          "m_EnableAdaptiveForce", "m_ClothInterCollisionDistance",
                                          "m_ClothInterCollisionStiffness", "m_ContactsGeneration", "m_AutoSimulation",
                                          "m_AutoSyncTransforms", "m_ClothInterCollisionSettingsToggle",
                                          "m_ContactPairsMode", "m_BroadphaseType", "m_WorldSubdivisions")}
        ck.check(settings == {"m_BounceThreshold": 2.0, "m_QueriesHitBackfaces": False, "m_QueriesHitTriggers": True,
                              "m_EnableAdaptiveForce": False, "m_ClothInterCollisionDistance": 0.0,
                              "m_ClothInterCollisionStiffness": 0.0, "m_ContactsGeneration": 1,
                              "m_AutoSimulation": True, "m_AutoSyncTransforms": True,
                              "m_ClothInterCollisionSettingsToggle": False, "m_ContactPairsMode": 0,
                              "m_BroadphaseType": 0, "m_WorldSubdivisions": 8}, "PhysicsManager settings %r" % (settings,))
        axes = lambda v: {"x": v, "y": v, "z": v}
        ck.check(p.get("m_WorldBounds") == {"m_Center": axes(0.0), "m_Extent": axes(250.0)},
                 "PhysicsManager world bounds %r" % (p.get("m_WorldBounds"),))
        toggle = [n["flags"] for n in nodes if n["depth"] == 1 and n["name"] == "m_ClothInterCollisionSettingsToggle"]
        ck.check(toggle and toggle[0] & 0x800000, "PhysicsManager cloth toggle flags %r" % (toggle,))
    # The cloud services' settings of a new project, in slot 21.
    connect = managers.get(22)
    if ck.check(connect is not None and connect[:2] == (310, "VorlaConnectSettings") and isinstance(connect[2], dict),
                "VorlaConnectSettings at path 22: %r" % (connect[:2] if connect else None,)):
        nodes = next(o["type"]["tree"] for o in files["globalgamemanagers"]["objects"] if o["path_id"] == 22)
        names = [name for _, name in field_names(nodes)]
        ck.check(names == ["m_Enabled", "m_TestMode", "m_TestEventUrl", "m_TestConfigUrl", "m_TestInitMode",
                           "CrashReportingSettings", "VorlaPurchasingSettings", "VorlaAnalyticsSettings",
                           "VorlaAdsSettings", "PerformanceReportingSettings"], "VorlaConnectSettings fields %r" % (names,))
        # The strings align inside their own nodes.
        aligned = [n["name"] for n in nodes if n["depth"] == 1 and n["flags"] & 0x4000]
        ck.check(aligned == ["m_TestMode", "m_TestInitMode"],
                 "VorlaConnectSettings aligned fields %r" % (aligned,))
        c = connect[2]
        ck.check(c == {"m_Enabled": False, "m_TestMode": False, "m_TestEventUrl": "", "m_TestConfigUrl": "",
                       "m_TestInitMode": 0,
                       "CrashReportingSettings": {"m_EventUrl": "", "m_NativeEventUrl": "", "m_Enabled": False},
                       "VorlaPurchasingSettings": {"m_Enabled": False, "m_TestMode": False},
                       "VorlaAnalyticsSettings": {"m_Enabled": False, "m_InitializeOnStartup": True, "m_TestMode": False,
                                                  "m_TestEventUrl": "", "m_TestConfigUrl": ""},
                       "VorlaAdsSettings": {"m_Enabled": False, "m_InitializeOnStartup": True, "m_TestMode": False,
                                            "m_GameId": ""},
                       "PerformanceReportingSettings": {"m_Enabled": False}}, "VorlaConnectSettings values %r" % (c,))
    time = managers.get(8)
    if time and isinstance(time[2], dict):
        step = time[2].get("Fixed Timestep")
        ck.check(isinstance(step, float) and 0 < step <= 1, "TimeManager fixed timestep %r" % (step,))
    quality = managers.get(12)
    if quality and isinstance(quality[2], dict):
        levels = quality[2].get("m_QualitySettings")
        current = quality[2].get("m_CurrentQuality")
        ck.check(isinstance(levels, list) and len(levels) >= 1 and isinstance(current, int) and
                 0 <= current < len(levels), "QualitySettings current %r of %r levels" %
                 (current, len(levels) if isinstance(levels, list) else levels))
        names = [level.get("name") for level in levels] if isinstance(levels, list) else []
        ck.check(names == ["Very Low", "Low", "Medium", "High", "Very High", "Ultra"],
                 "QualitySettings level names %r" % names)
        if isinstance(levels, list) and isinstance(current, int) and 0 <= current < len(levels):
            level = levels[current]
            shadows = {k: level.get(k) for k in ("shadows", "shadowProjection", "shadowCascades", "shadowDistance")}
            ck.check(shadows["shadows"] == 2 and shadows["shadowCascades"] in (1, 2, 4) and
                     isinstance(shadows["shadowDistance"], float) and shadows["shadowDistance"] > 0,
                     "QualitySettings current level shadows %r" % (shadows,))
    inputs = managers.get(2)
    if inputs and isinstance(inputs[2], dict):
        axes = inputs[2].get("m_Axes")
        ck.check(isinstance(axes, list) and len(axes) > 0 and all(a.get("m_Name") for a in axes),
                 "InputManager axes %r" % (axes if not isinstance(axes, list) else len(axes)))
        # The default axes, the interface axes last, keys stored by name.
        if isinstance(axes, list):
            names = [a.get("m_Name") for a in axes]
            ck.check(names == ["Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y",
                               "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump",
                               "Submit", "Submit", "Cancel"], "InputManager axis names %r" % names)
            keys = [a.get("positiveButton") for a in axes[-3:]]
            ck.check(keys == ["return", "enter", "escape"], "InputManager interface keys %r" % keys)

    check_builtin_shaders(ck, files)
    check_builtin_font(ck, files)
    check_game_skin_images(ck, files)
    check_game_skin(ck, files)
    check_resources(ck, files)

    # Both assets files open with their preload data.
    for name in ("globalgamemanagers.assets", "sharedassets0.assets"):
        first = files[name]["values"].get(1)
        if not ck.check(first is not None and first[0] == 150 and first[1] == "PreloadData",
                        "%s: object 1 is %r, not PreloadData" % (name, first and first[:2])):
            continue
        tree = [o for o in files[name]["objects"] if o["path_id"] == 1][0]["type"]["tree"]
        ck.check(field_names(tree) == [("string", "m_Name"), ("vector", "m_Assets"), ("vector", "m_Dependencies")],
                 "%s: PreloadData fields %r" % (name, field_names(tree)))
        assets = first[2].get("m_Assets", [])
        ck.check(all(object_at(files, resolve(files, name, a)) is not None for a in assets),
                 "%s: preload data names missing objects" % name)
    check_scene_preload(ck, files)

    # The first scene: named game objects, each with one transform (plain or
    # rect) naming it back, the hierarchy's root, the canvas tree's root and
    # the meter plug-in's object as roots, and every parent link naming a
    # transform of the scene.
    scene = files["level0"]["values"]
    game_objects = {k: v[2] for k, v in scene.items() if v[0] == 1}
    transforms = {k: v[2] for k, v in scene.items() if v[0] in (4, 224)}
    ck.check(len(game_objects) >= 2 and len(game_objects) == len(transforms),
             "level0: %d game objects, %d transforms" % (len(game_objects), len(transforms)))
    for path_id, go in game_objects.items():
        ck.check(isinstance(go.get("m_Name"), str) and go["m_Name"] != "", "level0: game object %d unnamed" % path_id)
        components = go.get("m_Component", [])
        refs = [c.get("component", c) for c in components]
        owned = [r["m_PathID"] for r in refs if r["m_PathID"] in transforms]
        ck.check(len(owned) == 1, "level0: game object %d has %d transforms" % (path_id, len(owned)))
        for t in owned:
            ck.check(transforms[t]["m_GameObject"]["m_PathID"] == path_id,
                     "level0: transform %d names game object %d" % (t, transforms[t]["m_GameObject"]["m_PathID"]))
    roots = [k for k, t in transforms.items() if t["m_Father"]["m_PathID"] == 0]
    root_names = sorted(game_objects[transforms[k]["m_GameObject"]["m_PathID"]].get("m_Name") for k in roots)
    if app_scripts is None:
        ck.check(len(roots) == 4, "level0: %d root transforms" % len(roots))
        ck.check(root_names == ["BleMeterPlugin#", "Canvas", "Main", "WorldCanvas"], "level0: roots %r" % (root_names,))
    ck.check("BleMeterPlugin#" in [go.get("m_Name") for go in game_objects.values()], "level0: no BleMeterPlugin#")
    for k, t in transforms.items():
        father = t["m_Father"]["m_PathID"]
        ck.check(father == 0 or father in transforms, "level0: transform %d parent %d missing" % (k, father))
        for child in t.get("m_Children", []):
            ck.check(transforms.get(child["m_PathID"], {}).get("m_Father", {}).get("m_PathID") == k,
                     "level0: child %d of %d does not name it as parent" % (child["m_PathID"], k))
        rotation = t.get("m_LocalRotation", {})
        ck.check(abs(sum(rotation.get(a, 0.0) ** 2 for a in "xyzw") - 1.0) < 1e-5,
                 "level0: transform %d rotation %r not unit" % (k, rotation))

    if app_scripts is not None:
        check_app_scene(ck, files, game_objects, root_names, app_scripts)
        return
    check_camera(ck, files["level0"], game_objects)
    # The quad drawers in front of and behind the camera: each a mesh filter
    # naming the scene's mesh, and a renderer.
    filters = {v[2]["m_GameObject"]["m_PathID"]: v[2] for k, v in scene.items() if v[0] == 33}
    renderers = {v[2]["m_GameObject"]["m_PathID"] for k, v in scene.items() if v[0] == 23}
    named = {go.get("m_Name"): k for k, go in game_objects.items()}
    for name, z in (("Left", 5.0), ("Right", -5.0)):
        go = named.get(name)
        mesh = filters.get(go, {}).get("m_Mesh", {})
        ck.check(go in renderers and mesh.get("m_FileID") == 0 and scene.get(mesh.get("m_PathID"), (0,))[0] == 43,
                 "level0: %s has no mesh filter on the scene's mesh and renderer" % name)
        own = [t for t in transforms.values() if t["m_GameObject"]["m_PathID"] == go]
        ck.check(len(own) == 1 and own[0]["m_LocalPosition"]["z"] == z, "level0: %s not at z %g" % (name, z))
    # Both draw with one material over the unlit colour shader of the built-in resources.
    for renderer in (v[2] for v in scene.values() if v[0] == 23):
        slots = renderer.get("m_Materials", [])
        material = scene.get(slots[0]["m_PathID"], (0, "", {}))[2] if len(slots) == 1 else {}
        ck.check(len(slots) == 1 and slots[0]["m_FileID"] == 0 and
                 material.get("m_Shader") == {"m_FileID": 1, "m_PathID": 10753},
                 "level0: renderer materials %r" % (slots,))
        colours = {p["first"]: p["second"] for p in material.get("m_SavedProperties", {}).get("m_Colors", [])}
        ck.check(colours.get("_Color") == {"r": 1.0, "g": 0.5, "b": 0.25, "a": 1.0},
                 "level0: material colours %r" % (colours,))


def resolve(files, name, ref):
    """The (file, path ID) a reference stored in the named file points at;
    None when it names no external or one outside the data folder."""
    if ref["m_FileID"] == 0:
        return (name, ref["m_PathID"])
    externals = files[name]["externals"]
    if not 0 < ref["m_FileID"] <= len(externals):
        return None
    target = EXTERNAL_FILES.get(externals[ref["m_FileID"] - 1][2])
    return (target, ref["m_PathID"]) if target in files else None


def object_at(files, where):
    """The decoded (class, type, value) at a resolved place; None when absent."""
    return files[where[0]]["values"].get(where[1]) if where is not None and where[1] != 0 else None


def check_scene_preload(ck, files):
    """The shared assets' preload data lists its own meshes and exactly the
    objects of other files the scene refers to, followed through what each of
    those refers to in turn, the scripts after the rest."""
    shared = "sharedassets0.assets"
    first = files[shared]["values"].get(1)
    if first is None:
        return
    listed = [resolve(files, shared, a) for a in first[2].get("m_Assets", [])]
    own = [w for w in listed if w is not None and w[0] == shared]
    ck.check([object_at(files, w)[2].get("m_Name") if object_at(files, w) else None for w in own] == ["PlainQuad", "PackedQuad"],
             "%s: its own preloaded objects are %r" % (shared, own))
    others = [w for w in listed if w is not None and w[0] != shared]
    ck.check(len(set(others)) == len(others), "%s: preload data lists an object twice" % shared)
    reached = set()
    pending = []
    for path_id, (_, _, value) in files["level0"]["values"].items():
        for where, ref in references(value):
            target = resolve(files, "level0", ref)
            ck.check(target is not None, "level0: object %d%s names a file not built (%r)" % (path_id, where, ref))
            if target is not None and target[0] != "level0" and target[1] != 0:
                pending.append(target)
    while pending:
        at = pending.pop()
        if at in reached:
            continue
        reached.add(at)
        entry = object_at(files, at)
        if not ck.check(entry is not None, "%s object %d, which the scene reaches, is not there" % at):
            continue
        for _, ref in references(entry[2]):
            target = resolve(files, at[0], ref)
            if target is not None and target[1] != 0:
                pending.append(target)
    ck.check(set(others) == reached, "%s: preload data lists %r beyond and misses %r of what the scene reaches" %
             (shared, sorted(set(others) - reached), sorted(reached - set(others))))
    scripts = [object_at(files, w)[0] == 115 for w in others if object_at(files, w) is not None]
    ck.check(scripts == sorted(scripts), "%s: preloaded scripts not after the rest" % shared)


def references(value, path=""):
    """Every stored reference in a decoded value, with where it sits."""
    if isinstance(value, dict):
        if set(value) == {"m_FileID", "m_PathID"}:
            yield path, value
            return
        for k, v in value.items():
            yield from references(v, path + "." + k)
    elif isinstance(value, list):
        for i, v in enumerate(value):
            yield from references(v, "%s[%d]" % (path, i))


def declared_methods(scripts_folder):
    """Script class name -> the method names its source declares, from the
    class tables of the C++ sources: a file declaring {"", "Name", "Base", ...}
    declares the {"Method", "ReturnType", ...} entries it lists and the two
    methods of each row of a switch table."""
    methods = {}
    for root, _, names in os.walk(scripts_folder):
        for name in names:
            if not name.endswith(".cpp"):
                continue
            text = open(os.path.join(root, name), encoding="utf-8").read()
            found = set(re.findall(r'\{"([A-Za-z_][A-Za-z0-9_]*)", "(?:System\.Void|System\.Collections\.IEnumerator)"', text))
            # A switch table's rows: {"field", offsetof(...), "SetOn", "SetOff"}.
            for on, off in re.findall(r'\{"\w+", offsetof\(\w+, \w+\), "(\w+)", "(\w+)"\}', text):
                found |= {on, off}
            for cls in re.findall(r'\{(?:kUINamespace|"[A-Za-z.]*"), "([A-Za-z_][A-Za-z0-9_]*)", "VorlaEngine\.', text):
                methods.setdefault(cls, set()).update(found)
    return methods


def check_app_scene(ck, files, game_objects, root_names, scripts_folder):
    """The product's first scene is the app: its screens and the objects under
    them, every reference resolving (in the scene, the built-in font of the
    built-in resources, or a font asset of the resources file, which the
    rich texts store and the shared assets preload with its script), every
    script component naming a script of the scene, every stored call naming
    an object of the scene and a method its class declares. The engine's own
    splash is off: the app's comes first."""
    scene = files["level0"]["values"]
    for name in ("BleMeterPlugin#", "EventSystem", "App", "Splash", "BluetoothOff", "Home", "Data", "PointAveraging",
                 "TimeAveraging", "About"):
        ck.check(name in root_names, "level0: no root %s among %r" % (name, root_names))
    assets = files[RESOURCES]["values"]
    asset_scripts = {k: v[2].get("m_ClassName") for k, v in assets.items() if v[0] == 115}

    def font_asset(value):
        script = value.get("m_Script", {})
        return script.get("m_FileID") == 0 and asset_scripts.get(script.get("m_PathID")) == "SCV_FontAsset"

    for path_id, (class_id, _, value) in scene.items():
        for where, ref in references(value):
            target = resolve(files, "level0", ref)
            entry = object_at(files, target)
            ok = (target is not None and target[0] == "level0" and (target[1] == 0 or entry is not None)) or \
                 (target is not None and target[0] == "vorla default resources" and entry is not None and entry[1] == "Font") or \
                 (target is not None and target[0] == RESOURCES and entry is not None and entry[0] == 114 and font_asset(entry[2]))
            ck.check(ok, "level0: object %d%s names %r, which is not there" % (path_id, where, ref))
    scripts = {k: v[2].get("m_ClassName") for k, v in scene.items() if v[0] == 115}
    methods = declared_methods(scripts_folder)
    behaviours = {k: v[2] for k, v in scene.items() if v[0] == 114}
    calls = 0
    event_calls = []   # (object name, event, method) of calls on events other than a click
    for path_id, behaviour in behaviours.items():
        script = behaviour.get("m_Script", {})
        ck.check(script.get("m_FileID") == 0 and script.get("m_PathID") in scripts,
                 "level0: script component %d names no script of the scene" % path_id)
        events = [(name, value) for name, value in behaviour.items() if isinstance(value, dict) and "m_PersistentCalls" in value]
        owner = game_objects.get(behaviour.get("m_GameObject", {}).get("m_PathID"), {}).get("m_Name")
        for event, value in events:
            for call in value.get("m_PersistentCalls", {}).get("m_Calls", []):
                if event != "m_OnClick":
                    event_calls.append((owner, event, call.get("m_MethodName")))
        for call in [c for _, value in events for c in value.get("m_PersistentCalls", {}).get("m_Calls", [])]:
            calls += 1
            target = call.get("m_Target", {})
            method = call.get("m_MethodName")
            stored = scene.get(target.get("m_PathID")) if target.get("m_FileID") == 0 else None
            if not ck.check(stored is not None, "level0: a call of %d names no object (%r)" % (path_id, target)):
                continue
            if stored[0] == 1:
                ok = method == "SetActive" and call.get("m_Mode") == 6
            elif method == "set_enabled":
                # Behaviour.enabled, which every script component inherits.
                ok = stored[0] == 114 and call.get("m_Mode") == 6
            else:
                cls = scripts.get(stored[2].get("m_Script", {}).get("m_PathID"))
                ok = stored[0] == 114 and method in methods.get(cls, set())
            ck.check(ok, "level0: a call of %d: %r on %s is not declared" % (path_id, method, stored[1]))
    ck.check(calls >= 20, "level0: only %d stored calls" % calls)
    # The saved files search when the field's editing ends and select all when the toggle changes.
    for wanted in (("Search", "m_OnEndEdit", "SearchFile"), ("All", "onValueChanged", "ChooseAll_Non")):
        ck.check(wanted in event_calls, "level0: no call %r among %r" % (wanted, event_calls))
    # The screens' rich texts (the cards' four among them) store the built
    # DejaVu Sans font asset of the resources file and no material: waking,
    # each takes that font's material.
    rich = [b for b in behaviours.values() if scripts.get(b.get("m_Script", {}).get("m_PathID")) == "ScrivaneUGUI"]
    ck.check(len(rich) >= 4, "level0: %d rich texts" % len(rich))
    fonts = set()
    for text in rich:
        font = resolve(files, "level0", text.get("m_fontAsset", {"m_FileID": 0, "m_PathID": 0}))
        entry = object_at(files, font)
        named = entry[2].get("m_Name") if entry is not None else None
        fonts.add(font)
        ck.check(font is not None and font[0] == RESOURCES and named == "DejaVuSans SDF" and
                 text.get("m_sharedMaterial", {}).get("m_PathID") == 0 and text.get("m_isRichText") == 0,
                 "level0: a rich text stores font %r (%r), material %r, markup %r" %
                 (font, named, text.get("m_sharedMaterial"), text.get("m_isRichText")))
    # That font asset and its script are preloaded, the script after the asset.
    shared = "sharedassets0.assets"
    preload = files[shared]["values"].get(1, (0, "", {}))[2].get("m_Assets", [])
    listed = [resolve(files, shared, a) for a in preload]
    for font in fonts:
        entry = object_at(files, font)
        script = (RESOURCES, entry[2].get("m_Script", {}).get("m_PathID")) if entry is not None else None
        ck.check(font in listed and script in listed and listed.index(script) > listed.index(font) and
                 asset_scripts.get(script[1]) == "SCV_FontAsset",
                 "%s: preload data lacks the rich texts' font %r or its script %r" % (shared, font, script))
    container = files["globalgamemanagers"]["values"].get(13, (0, "", {}))[2] or {}
    settings = [p.get("second", {}).get("m_PathID") for p in container.get("m_Container") or [] if p.get("first") == "scrivo settings"]
    default = assets.get(settings[0], (0, "", {}))[2].get("m_defaultFontAsset", {}) if settings else {}
    named = assets.get(default.get("m_PathID"), (0, "", {}))[2] if default.get("m_FileID") == 0 else {}
    ck.check(isinstance(named, dict) and named.get("m_Name") == "DejaVuSans SDF",
             "the rich-text settings' default font is %r" % (named.get("m_Name") if isinstance(named, dict) else named,))
    settings = files["globalgamemanagers"]["values"].get(1)
    ck.check(settings is not None and settings[2].get("m_ShowVorlaSplashScreen") == 0,
             "globalgamemanagers: the engine's splash is on")


def check_camera(ck, level, game_objects):
    """The scene's one camera, on "Main", read from its bytes at the fixed
    offsets of the stored form alone (not through its type tree), with the
    values of a new camera."""
    cameras = [o for o in level["objects"] if o["type"]["class_id"] == 20]
    if not ck.check(len(cameras) == 1, "level0: %d cameras" % len(cameras)):
        return
    o = cameras[0]
    e, data, at = level["e"], level["data"], o["start"]
    layout = ("iqB3x" "I4f4f" "3f?3x" "2fI" "i" "iq" "2i" "5?3x" "2f")
    ck.check(o["size"] == struct.calcsize(e + layout), "level0: camera stored in %d bytes" % o["size"])
    if o["size"] != struct.calcsize(e + layout):
        return
    v = struct.unpack_from(e + layout, data, at)
    (go_file, go_path, enabled, clear, r, g, b, a, x, y, w, h, near, far, fov, ortho, size, depth, mask, path,
     tex_file, tex_path, display, eye, hdr, msaa, dynamic, force_rt, occlusion, convergence, separation) = v
    ck.check(go_file == 0 and game_objects.get(go_path, {}).get("m_Name") == "Main" and enabled == 1,
             "level0: camera on %r (%d) enabled %d" % (game_objects.get(go_path, {}).get("m_Name"), go_file, enabled))
    approx = lambda p, q: abs(p - q) < 1e-6
    ck.check(clear == 1 and all(map(approx, (r, g, b, a), (49 / 255, 77 / 255, 121 / 255, 0))),
             "level0: camera clear %d colour %r" % (clear, (r, g, b, a)))
    ck.check((x, y, w, h) == (0, 0, 1, 1), "level0: camera viewport %r" % ((x, y, w, h),))
    ck.check(approx(near, 0.3) and far == 1000 and fov == 60 and not ortho and size == 5 and depth == 0,
             "level0: camera projection %r" % ((near, far, fov, ortho, size, depth),))
    ck.check(mask == 0xFFFFFFFF and path == -1 and (tex_file, tex_path) == (0, 0) and display == 0 and eye == 3,
             "level0: camera mask %x path %d target %r display %d eye %d" % (mask, path, (tex_file, tex_path), display, eye))
    ck.check((hdr, msaa, dynamic, force_rt, occlusion) == (True, True, False, False, True),
             "level0: camera flags %r" % ((hdr, msaa, dynamic, force_rt, occlusion),))
    ck.check(convergence == 10 and approx(separation, 0.022), "level0: camera stereo %r" % ((convergence, separation),))
    fields = [n for t, n in field_names(o["type"]["tree"])]
    ck.check(fields[:3] == ["m_GameObject", "m_Enabled", "m_ClearFlags"] and fields[-1] == "m_StereoSeparation" and
             o["type"]["tree"][0]["version"] == 2, "level0: camera fields %r" % fields)


def check_resources(ck, files):
    """The container's lower-case paths name objects of the resources file; each
    entry's dependencies are objects of it too, the scripts before the rest."""
    entry = files["globalgamemanagers"]["values"].get(13)
    if not ck.check(entry is not None and isinstance(entry[2], dict), "globalgamemanagers: no ResourceManager record"):
        return
    assets = files[RESOURCES]["values"]
    file_id = 1 + [e[2] for e in files["globalgamemanagers"]["externals"]].index(RESOURCES)
    container = entry[2].get("m_Container") or []
    paths = [pair.get("first") for pair in container]
    for path in ("scrivo settings", "style sheets/default style sheet", "linebreaking leading characters",
                 "linebreaking following characters", "fonts & materials/dejavusans sdf",
                 "fonts & materials/dejavusans-bold sdf", "sprite assets/default sprite asset"):
        ck.check(path in paths, "ResourceManager: no %r in %r" % (path, paths))
    for pair in container:
        ref = pair.get("second", {})
        ck.check(pair.get("first") == pair.get("first", "").lower() and ref.get("m_FileID") == file_id and
                 ref.get("m_PathID") in assets, "ResourceManager: entry %r names %r" % (pair.get("first"), ref))
    for dependency in entry[2].get("m_DependentAssets") or []:
        refs = [dependency.get("m_Object", {})] + dependency.get("m_Dependencies", [])
        ck.check(all(r.get("m_FileID") == file_id and r.get("m_PathID") in assets for r in refs),
                 "ResourceManager: dependency outside the resources file %r" % (refs,))
        classes = [assets[r["m_PathID"]][0] for r in refs[1:] if r.get("m_PathID") in assets]
        scripts = [c == 115 for c in classes]
        ck.check(scripts == sorted(scripts, reverse=True), "ResourceManager: scripts not first in %r" % classes)


# Each built shader's sections: the OpenGL ES 3 platform's GLSL ES 3.00
# programs, then the OpenGL ES 2 platform's GLSL ES 1.00 ones.
GLES_SECTIONS = [(9, 4, "#version 300 es"), (5, 5, "#version 100")]


# Metal twins (--metal): the Metal platform's section may follow, holding
# each variant's vertex function (type 23) then each one's fragment
# function (type 24); the shaders that have it are collected.
METAL_TWIN = False
METAL_PLATFORM = 14
METAL_SHADERS = set()


def check_metal_section(ck, path_id, gles, data):
    """Entry i and count + i are variant i's vertex and fragment functions,
    with its keywords; each code is the program blob: the source offset, the
    entry name and its NUL, then the source that declares that entry."""
    gl_entries = section_entries(gles)
    count = struct.unpack_from("<I", data, 0)[0]
    if not ck.check(count == 2 * len(gl_entries), "shader %d: %d Metal entries for %d variants" % (path_id, count, len(gl_entries))):
        return
    for i in range(count):
        offset = struct.unpack_from("<I", data, 4 + 8 * i)[0]
        version, kind = struct.unpack_from("<II", data, offset)
        at = offset + 24
        keywords = []
        for _ in range(struct.unpack_from("<I", data, at)[0]):
            length = struct.unpack_from("<I", data, at + 4)[0]
            keywords.append(data[at + 8:at + 8 + length].decode())
            at += 4 + (length + 3) // 4 * 4
        size = struct.unpack_from("<I", data, at + 4)[0]
        blob = data[at + 8:at + 8 + size]
        stage = "vertex" if i < len(gl_entries) else "fragment"
        source_at = struct.unpack_from("<I", blob, 0)[0] if len(blob) >= 4 else 0
        name = blob[4:source_at - 1].decode(errors="replace")
        source = blob[source_at:].decode(errors="replace")
        ck.check(version == 201708220 and kind == (23 if stage == "vertex" else 24) and
                 keywords == gl_entries[i % len(gl_entries)][2] and 5 <= source_at <= len(blob) and
                 blob[source_at - 1] == 0 and ("#pragma entry %s %s" % (stage, name)) in source,
                 "shader %d Metal entry %d: not variant %d's %s function" % (path_id, i, i % len(gl_entries), stage))


def check_metal_programs(ck, path_id, shader, count):
    """Every pass runs on Metal the variants it runs on OpenGL ES 3: vertex
    entry i (type 23) and fragment entry count + i (type 24)."""
    for sub in shader["m_ParsedForm"]["m_SubShaders"]:
        for index, p in enumerate(sub["m_Passes"]):
            def blobs(stage, kind):
                return sorted(s["m_BlobIndex"] for s in p[stage]["m_SubPrograms"] if s["m_GpuProgramType"] == kind)
            gl = blobs("progVertex", 4)
            ck.check(blobs("progVertex", 23) == gl and blobs("progFragment", 24) == [count + i for i in gl],
                     "shader %d pass %d: Metal programs %r %r for variants %r" %
                     (path_id, index, blobs("progVertex", 23), blobs("progFragment", 24), gl))


def shader_sections(ck, path_id, shader):
    """The decompressed section of every platform the shader stores, in
    GLES_SECTIONS order; None when the tables do not describe both."""
    import lz4.block
    lengths = [len(shader[k]) for k in ("platforms", "offsets", "compressedLengths", "decompressedLengths")]
    platforms = [p for p, _, _ in GLES_SECTIONS]
    metal = METAL_TWIN and shader["platforms"] == platforms + [METAL_PLATFORM]
    count = 3 if metal else 2
    if not ck.check((metal or shader["platforms"] == platforms) and lengths == [count] * 4,
                    "shader %d platforms %r lengths %r" % (path_id, shader["platforms"], lengths)):
        return None
    blob = bytes(shader["compressedBlob"])
    sections = []
    for i in range(count):
        start, size = shader["offsets"][i], shader["compressedLengths"][i]
        ck.check(start + size <= len(blob), "shader %d section %d outside the blob" % (path_id, i))
        data = lz4.block.decompress(blob[start:start + size], uncompressed_size=shader["decompressedLengths"][i])
        ck.check(len(data) == shader["decompressedLengths"][i], "shader %d section %d decompressed length" % (path_id, i))
        sections.append(data)
    if metal:
        METAL_SHADERS.add(path_id)
        check_metal_section(ck, path_id, sections[0], sections[2])
        check_metal_programs(ck, path_id, shader, len(section_entries(sections[0])))
    return sections[:2]


def section_entries(data):
    """(program type, keywords, code) of every entry of a decompressed section."""
    entries = []
    for i in range(struct.unpack_from("<I", data, 0)[0]):
        offset = struct.unpack_from("<I", data, 4 + 8 * i)[0]
        version, kind = struct.unpack_from("<II", data, offset)
        at = offset + 24
        keywords = []
        for _ in range(struct.unpack_from("<I", data, at)[0]):
            length = struct.unpack_from("<I", data, at + 4)[0]
            keywords.append(data[at + 8:at + 8 + length].decode())
            at += 4 + (length + 3) // 4 * 4
        at += 4
        code_size = struct.unpack_from("<I", data, at)[0]
        entries.append((version, kind, keywords, data[at + 4:at + 4 + code_size].decode()))
    return entries


def check_sections(ck, path_id, sections):
    """Both sections hold the same variants in the same order, each entry a
    program of its platform's type and language with both stage blocks."""
    listed = [section_entries(data) for data in sections]
    ck.check([[e[2] for e in entries] for entries in listed] == [[e[2] for e in listed[0]]] * 2,
             "shader %d: the sections' variants differ" % path_id)
    for (_, kind, version_line), entries in zip(GLES_SECTIONS, listed):
        for i, (version, stored_kind, _, code) in enumerate(entries):
            ck.check(version == 201708220 and stored_kind == kind and code.startswith(version_line) and
                     "#ifdef VERTEX" in code and "#ifdef FRAGMENT" in code,
                     "shader %d entry %d: version %d type %d, not a %r program" % (path_id, i, version, stored_kind, version_line))
    return listed[0]


def check_meta_pass(ck, shader, passes, entries):
    """The default diffuse surface's last pass is its "META" pass over the
    entry that defines the meta pass, always depth-passing, writing no depth
    and culling nothing, whose emission "_EmissionColor" is a property;
    entries 20 to 22 are its realtime-lightmapped base pass."""
    names = [p["m_Name"] for p in shader["m_ParsedForm"]["m_PropInfo"]["m_Props"]]
    ck.check(names == ["_Color", "_EmissionColor"], "shader 10760 properties %r" % (names,))
    meta = passes[-1]
    tags = {p["first"]: p["second"] for p in meta["m_Tags"]["tags"]}
    ck.check(meta["m_Name"] == "META" and tags.get("LIGHTMODE") == "META", "shader 10760 last pass %r tags %r" % (meta["m_Name"], tags))
    # Drawn over whatever is there and from both sides: charts may be mirrored.
    state = [meta["m_State"][k]["val"] for k in ("zTest", "zWrite", "culling")]
    ck.check(state == [8.0, 0.0, 0.0], "shader 10760 meta pass ztest, zwrite, culling %r" % (state,))
    ck.check("#define VORLA_META_PASS" in entries[19][3] and "#define VORLA_BASE_PASS" not in entries[19][3],
             "shader 10760 entry 19 is not the meta pass")
    for i in (20, 21, 22):
        ck.check("#define DYNAMICLIGHTMAP_ON" in entries[i][3] and "#define VORLA_BASE_PASS" in entries[i][3],
                 "shader 10760 entry %d is not the realtime-lightmapped base pass" % i)


def check_builtin_shaders(ck, files):
    """The script mapper names the built-in shaders, each of which carries
    both OpenGL ES platforms' LZ4 sections that python-lz4 decompresses into
    entry tables of GLSL ES programs with both stage blocks."""
    mapper = files["globalgamemanagers"]["values"].get(5)
    if not ck.check(mapper is not None and mapper[0] == 94, "globalgamemanagers: no ScriptMapper at 5"):
        return
    pairs = mapper[2].get("m_Shaders", {}).get("m_ObjectToName", [])
    named = {(p["first"]["m_FileID"], p["first"]["m_PathID"]): p["second"] for p in pairs}
    ck.check(named == {(1, k): v for k, v in MAPPED_SHADERS.items()}, "ScriptMapper names %r" % (named,))
    resources = files["vorla default resources"]["values"]
    colour = resources.get(10753)
    ck.check(colour is not None and colour[0] == 48 and colour[2]["m_ParsedForm"]["m_Name"] == "Unlit/Color",
             "vorla default resources: no Unlit/Color shader at 10753")
    for path_id, shader_name in BUILTIN_SHADERS.items():
        entry = resources.get(path_id)
        if not ck.check(entry is not None and entry[0] == 48, "vorla default resources: no Shader at %d" % path_id):
            continue
        shader = entry[2]
        ck.check(shader["m_ParsedForm"]["m_Name"] == shader_name, "shader %d named %r" % (path_id, shader["m_ParsedForm"]["m_Name"]))
        sections = shader_sections(ck, path_id, shader)
        if sections is None:
            continue
        entries = check_sections(ck, path_id, sections)
        ck.check(all(keywords == [] for _, _, keywords, _ in entries), "shader %d: an entry has keywords" % path_id)
        passes = shader["m_ParsedForm"]["m_SubShaders"][0]["m_Passes"]
        ck.check(len(passes) == (8 if path_id == 68 else 1), "shader %d has %d passes" % (path_id, len(passes)))
        if path_id in GI_DEBUG_PROPERTIES:
            props = [(p["m_Name"], p["m_Type"], None if p["m_Type"] == 4 else [p["m_DefValue[%d]" % i] for i in range(4)])
                     for p in shader["m_ParsedForm"]["m_PropInfo"]["m_Props"]]
            ck.check(props == GI_DEBUG_PROPERTIES[path_id], "shader %d properties %r" % (path_id, props))
    if METAL_TWIN:
        missing = sorted(set(BUILTIN_SHADERS) - METAL_SHADERS)
        ck.check(not missing, "Metal twin: built-in shaders without the Metal platform %r" % (missing,))
    for path_id, (shader_name, keywords, pass_count) in LIT_SHADERS.items():
        entry = resources.get(path_id)
        if not ck.check(entry is not None and entry[0] == 48, "vorla default resources: no Shader at %d" % path_id):
            continue
        shader = entry[2]
        ck.check(shader["m_ParsedForm"]["m_Name"] == shader_name, "shader %d named %r" % (path_id, shader["m_ParsedForm"]["m_Name"]))
        sections = shader_sections(ck, path_id, shader)
        if sections is None:
            continue
        entries = check_sections(ck, path_id, sections)
        ck.check([k for _, _, k, _ in entries] == keywords, "shader %d: entry keywords %r" % (path_id, [k for _, _, k, _ in entries]))
        passes = shader["m_ParsedForm"]["m_SubShaders"][0]["m_Passes"]
        ck.check(len(passes) == pass_count, "shader %d has %d passes" % (path_id, len(passes)))
        if path_id == 10760:
            check_meta_pass(ck, shader, passes, entries)
        if path_id == 10850:
            filters = [{p["first"]: p["second"] for p in sub["m_Tags"]["tags"]}.get("ShadowmapFilter")
                       for sub in shader["m_ParsedForm"]["m_SubShaders"]]
            ck.check(filters == SCREEN_SPACE_SHADOW_FILTERS, "shader 10850 filters %r" % (filters,))
    for path_id, (shader_name, variants, stencil) in UI_SHADERS.items():
        entry = resources.get(path_id)
        if not ck.check(entry is not None and entry[0] == 48, "vorla default resources: no Shader at %d" % path_id):
            continue
        shader = entry[2]
        ck.check(shader["m_ParsedForm"]["m_Name"] == shader_name, "shader %d named %r" % (path_id, shader["m_ParsedForm"]["m_Name"]))
        sections = shader_sections(ck, path_id, shader)
        if sections is None:
            continue
        entries = check_sections(ck, path_id, sections)
        ck.check(len(entries) == variants, "shader %d has %d variants, not %d" % (path_id, len(entries), variants))
        seen = set()
        for i, (_, _, keywords, code) in enumerate(entries):
            # Each variant is the source with exactly its own keywords defined.
            defined = [line.split()[1] for line in code.splitlines() if line.startswith("#define VORLA_")]
            ck.check(sorted(defined) == sorted(keywords + (["VORLA_ETC1_ALPHA"] if path_id == 10771 else [])),
                     "shader %d entry %d keywords %r defines %r" % (path_id, i, keywords, defined))
            seen.add(tuple(sorted(keywords)))
        ck.check(len(seen) == len(entries), "shader %d repeats a keyword set" % path_id)
        names = [p["m_Name"] for p in shader["m_ParsedForm"]["m_PropInfo"]["m_Props"]]
        ck.check(not stencil or all(n in names for n in STENCIL_PROPERTIES), "shader %d properties %r" % (path_id, names))


def check_builtin_font(ck, files):
    """The built-in dynamic font: its file opens in FreeType, its descent
    follows the face's metrics, and its material and atlas texture are the
    objects beside it."""
    import freetype
    resources = files["vorla default resources"]["values"]
    entry = resources.get(10102)
    if not ck.check(entry is not None and entry[0] == 128, "vorla default resources: no Font at 10102"):
        return
    font = entry[2]
    ck.check(font["m_Name"] == "Arial.ttf" and font["m_FontNames"] == ["Arial"] and font["m_FontSize"] == 16,
             "font named %r, names %r, size %r" % (font["m_Name"], font["m_FontNames"], font["m_FontSize"]))
    ck.check(font["m_DefaultMaterial"] == {"m_FileID": 0, "m_PathID": 10100} and
             font["m_Texture"] == {"m_FileID": 0, "m_PathID": 10103}, "font material %r texture %r" %
             (font["m_DefaultMaterial"], font["m_Texture"]))
    ck.check(resources.get(10100, (0,))[0] == 21 and resources.get(10103, (0,))[0] == 28,
             "font material or texture missing")
    material = resources.get(10100, (0, 0, {}))[2]
    ck.check(material.get("m_Shader") == {"m_FileID": 0, "m_PathID": 10101},
             "font material's shader %r, not the font shader" % (material.get("m_Shader"),))
    face = freetype.Face(io.BytesIO(bytes(font["m_FontData"])))
    ck.check(face.num_glyphs > 0 and abs(font["m_Descent"] - face.descender * 16 / face.units_per_EM) < 1e-4,
             "font file with %d glyphs, descent %r" % (face.num_glyphs, font["m_Descent"]))


def check_game_skin_images(ck, files):
    """The game skin's images: every "GameSkin/*.png" of the engine's built-in
    resource table is an RGBA32 texture at its identifier, a frame whose
    corner texels are transparent around an edge that differs from its fill."""
    from PIL import Image
    table = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Runtime", "Misc",
                              "BuiltinResourceManager.cpp")).read()
    wanted = {int(i): n for i, n in re.findall(r'\{(\d+), "(GameSkin/[^"]+\.png)"\}', table)}
    ck.check(len(wanted) == 26, "built-in table lists %d game skin images" % len(wanted))
    resources = files["vorla default resources"]["values"]
    for path_id, name in sorted(wanted.items()):
        entry = resources.get(path_id)
        if not ck.check(entry is not None and entry[0] == 28, "vorla default resources: no Texture2D at %d" % path_id):
            continue
        t = entry[2]
        w, h = t["m_Width"], t["m_Height"]
        if not ck.check(t["m_Name"] == name and t["m_TextureFormat"] == 4 and len(t["image data"]) == w * h * 4,
                        "texture %d: %r format %r" % (path_id, t["m_Name"], t["m_TextureFormat"])):
            continue
        image = Image.frombytes("RGBA", (w, h), bytes(t["image data"]))
        corners = [image.getpixel(p)[3] for p in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1))]
        edge, fill = image.getpixel((w // 2, 0)), image.getpixel((w // 2, h // 2))
        ck.check(corners == [0, 0, 0, 0] and edge != fill and fill[3] > 0,
                 "%s: corners %r, edge %r, fill %r" % (name, corners, edge, fill))


def check_game_skin(ck, files):
    """The built-in game skin: a GUISkin script asset at 11000 whose script is
    at 12001, whose font is the built-in one and whose styles are stored in
    full, each named, the window's over the window images with its title in
    the top border."""
    resources = files["vorla default resources"]["values"]
    script = resources.get(12001)
    if not ck.check(script is not None and script[0] == 115, "vorla default resources: no MonoScript at 12001"):
        return
    s = script[2]
    ck.check((s.get("m_ClassName"), s.get("m_Namespace"), s.get("m_AssemblyName")) ==
             ("GUISkin", "VorlaEngine", "VorlaEngine.IMGUIModule.dll"), "skin script %r" % (s,))
    entry = resources.get(11000)
    if not ck.check(entry is not None and entry[0] == 114, "vorla default resources: no MonoBehaviour at 11000"):
        return
    skin = entry[2]
    ck.check(skin.get("m_Name") == "GameSkin" and skin.get("m_Script") == {"m_FileID": 0, "m_PathID": 12001},
             "skin named %r with script %r" % (skin.get("m_Name"), skin.get("m_Script")))
    ck.check(skin.get("m_Font") == {"m_FileID": 0, "m_PathID": 10102}, "skin font %r" % (skin.get("m_Font"),))
    names = {"m_box": "box", "m_button": "button", "m_toggle": "toggle", "m_label": "label",
             "m_textField": "textfield", "m_textArea": "textarea", "m_window": "window",
             "m_horizontalSlider": "horizontalslider", "m_horizontalSliderThumb": "horizontalsliderthumb",
             "m_verticalSlider": "verticalslider", "m_verticalSliderThumb": "verticalsliderthumb",
             "m_horizontalScrollbar": "horizontalscrollbar", "m_horizontalScrollbarThumb": "horizontalscrollbarthumb",
             "m_horizontalScrollbarLeftButton": "horizontalscrollbarleftbutton",
             "m_horizontalScrollbarRightButton": "horizontalscrollbarrightbutton",
             "m_verticalScrollbar": "verticalscrollbar", "m_verticalScrollbarThumb": "verticalscrollbarthumb",
             "m_verticalScrollbarUpButton": "verticalscrollbarupbutton",
             "m_verticalScrollbarDownButton": "verticalscrollbardownbutton", "m_ScrollView": "scrollview"}
    for field, name in names.items():
        style = skin.get(field)
        ck.check(isinstance(style, dict) and style.get("m_Name") == name, "skin style %s: %r" %
                 (field, style.get("m_Name") if isinstance(style, dict) else style))
    window = skin.get("m_window", {})
    background = lambda state: window.get(state, {}).get("m_Background", {}).get("m_PathID")
    ck.check((background("m_Normal"), background("m_OnNormal"), background("m_Hover")) == (11023, 11022, 0),
             "window backgrounds %r" % ((background("m_Normal"), background("m_OnNormal")),))
    ck.check(window.get("m_Border") == {"m_Left": 8, "m_Right": 8, "m_Top": 18, "m_Bottom": 8} and
             window.get("m_Alignment") == 1 and window.get("m_ContentOffset") == {"x": 0.0, "y": -18.0},
             "window border %r alignment %r offset %r" %
             (window.get("m_Border"), window.get("m_Alignment"), window.get("m_ContentOffset")))
    settings = skin.get("m_Settings", {})
    ck.check(settings.get("m_CursorFlashSpeed") == -1.0 and settings.get("m_DoubleClickSelectsWord") == 1 and
             len(skin.get("m_CustomStyles", [])) == 1, "skin settings %r, %d custom styles" %
             (settings, len(skin.get("m_CustomStyles", []))))


if __name__ == "__main__":
    sys.exit(main())
