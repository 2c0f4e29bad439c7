"""Readers of the realtime-GI data files as README lays them out, for the
tests' numpy references: the RGBX texture ("rgb") and the manifest that
vorla-gi-precompute writes beside the files."""
import struct

import numpy as np


def path(folder, hash_, extension):
    return f"{folder}/{hash_[:2]}/{hash_}.{extension}"


def read_manifest(folder):
    """{name: fields} for the systems and probe sets of gi_manifest.txt."""
    systems, probe_sets = {}, {}
    with open(f"{folder}/gi_manifest.txt") as f:
        for line in f:
            kind, name, *rest = line.split()
            if kind == "system":
                systems[name] = {"input": rest[0], "radiosity": rest[1], "width": int(rest[2]),
                                 "height": int(rest[3]), "points": int(rest[4])}
            else:
                probe_sets[name] = {"hash": rest[0], "probes": int(rest[1])}
    return systems, probe_sets


def read_rgbx(folder, hash_):
    """The texture as a height x width x 4 array of bytes, row 0 first."""
    with open(path(folder, hash_, "rgb"), "rb") as f:
        data = f.read()
    magic, width, height = struct.unpack_from("<III", data, 0)
    assert magic == 0x58424752, "not an RGBX texture"
    return np.frombuffer(data, dtype=np.uint8, count=width * height * 4, offset=12).reshape(height, width, 4)


def place_in_atlas(texture, atlas_size, offset_x, offset_y):
    """The atlas bytes (RGBA 8-bit) with the texture blitted at the offset, the rest zero."""
    atlas = np.zeros((atlas_size, atlas_size, 4), dtype=np.uint8)
    h, w = texture.shape[:2]
    atlas[offset_y:offset_y + h, offset_x:offset_x + w] = texture
    return atlas
