#!/usr/bin/env python3
"""Writes a lightmap settings object's stored data to stdout, little endian,
from its field table: the scene mapping's five arrays (a 4-byte count each,
all empty here), the light probes reference (4-byte file ID, 8-byte path ID),
the lightmaps (a count, then three references each), the lightmaps mode, the
GI settings (four floats, an unsigned mode, two bools padded to 4) and the
shadow-mask flag. The file IDs are instance IDs, as a reader without
remapping stores them.
"empty": a default object. "one": one lightmap and values unlike the defaults."""
import struct
import sys


def settings(lightmaps, mode, gi, use_shadowmask):
    out = struct.pack("<5i", 0, 0, 0, 0, 0)
    out += struct.pack("<iq", 0, 0)
    out += struct.pack("<i", len(lightmaps))
    for colour, directional, mask in lightmaps:
        out += struct.pack("<iqiqiq", colour, 0, directional, 0, mask, 0)
    out += struct.pack("<i", mode)
    out += struct.pack("<4fI??2x", *gi)
    out += struct.pack("<?", use_shadowmask)
    return out


if sys.argv[1] == "empty":
    data = settings([], 1, (1.0, 1.0, 1.0, 1.0, 0, True, True), True)
else:
    data = settings([(7001, 7002, 7003)], 0, (0.5, 2.0, 1.5, 0.25, 1, False, True), False)
sys.stdout.buffer.write(data)
