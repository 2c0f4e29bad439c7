#!/usr/bin/env python3
"""Writes a reflection probe's stored data to stdout, little endian, from its
field table: the behaviour's game object reference (a 4-byte file ID and an
8-byte path ID) and enabled byte, padded to 4, then every field at its
listed offset, the 16-bit importance padded to 4, a colour four floats, the
culling mask one 32-bit word and the three closing bytes padded to 4. Each
field gets a distinct value; the file IDs are instance IDs, as a reader
without remapping stores them."""
import struct
import sys

FIELDS = [
    # name, offset, format, value
    ("m_GameObject", 0, "<iq", (0, 0)),
    ("m_Enabled", 12, "<B3x", (1,)),
    ("m_Type", 16, "<i", (1,)),
    ("m_Mode", 20, "<i", (2,)),
    ("m_RefreshMode", 24, "<i", (1,)),
    ("m_TimeSlicingMode", 28, "<i", (2,)),
    ("m_Resolution", 32, "<i", (64,)),
    ("m_Importance", 36, "<h2x", (-5,)),
    ("m_BoxSize", 40, "<3f", (1.5, 2.5, 3.5)),
    ("m_BoxOffset", 52, "<3f", (0.25, -0.5, 0.75)),
    ("m_NearClip", 64, "<f", (0.125,)),
    ("m_FarClip", 68, "<f", (512.0,)),
    ("m_ShadowDistance", 72, "<f", (40.0,)),
    ("m_CullingMask", 76, "<I", (0x00FF00F0,)),
    ("m_ClearFlags", 80, "<i", (2,)),
    ("m_BackGroundColor", 84, "<4f", (0.125, 0.25, 0.375, 0.5)),
    ("m_BakedTexture", 100, "<iq", (7001, 0)),
    ("m_CustomBakedTexture", 112, "<iq", (7002, 0)),
    ("m_IntensityMultiplier", 124, "<f", (1.75,)),
    ("m_BlendDistance", 128, "<f", (0.5,)),
    ("m_HDR", 132, "<?", (False,)),
    ("m_BoxProjection", 133, "<?", (True,)),
    ("m_UseOcclusionCulling", 134, "<?x", (False,)),
]
SIZE = 136

out = bytearray()
for name, offset, fmt, value in FIELDS:
    if len(out) != offset:
        sys.exit("%s at %d, listed at %d" % (name, len(out), offset))
    out.extend(struct.pack(fmt, *value))
if len(out) != SIZE:
    sys.exit("%d bytes, listed %d" % (len(out), SIZE))
sys.stdout.buffer.write(bytes(out))
