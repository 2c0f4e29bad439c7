#!/usr/bin/env python3
"""Writes a render settings object's stored data to stdout, little endian, from
its field table: every field at its listed offset, a bool padded to 4, a
colour four floats, an object reference a 4-byte file ID and an 8-byte path
ID, the ambient probe 27 floats. Each field gets a distinct value; the file
IDs are instance IDs, as a reader without remapping stores them."""
import struct
import sys

FIELDS = [
    # name, offset, format, value
    ("m_Fog", 0, "<?3x", (True,)),
    ("m_FogColor", 4, "<4f", (0.125, 0.25, 0.375, 0.5)),
    ("m_FogMode", 20, "<i", (2,)),
    ("m_FogDensity", 24, "<f", (0.0625,)),
    ("m_LinearFogStart", 28, "<f", (1.5,)),
    ("m_LinearFogEnd", 32, "<f", (250.0,)),
    ("m_AmbientSkyColor", 36, "<4f", (0.5, 0.625, 0.75, 1.0)),
    ("m_AmbientEquatorColor", 52, "<4f", (0.25, 0.3125, 0.375, 0.875)),
    ("m_AmbientGroundColor", 68, "<4f", (0.0625, 0.125, 0.1875, 0.75)),
    ("m_AmbientIntensity", 84, "<f", (0.875,)),
    ("m_AmbientMode", 88, "<i", (4,)),
    ("m_SubtractiveShadowColor", 92, "<4f", (0.1, 0.2, 0.3, 0.4)),
    ("m_SkyboxMaterial", 108, "<iq", (7001, 0)),
    ("m_HaloStrength", 120, "<f", (0.75,)),
    ("m_FlareStrength", 124, "<f", (0.5,)),
    ("m_FlareFadeSpeed", 128, "<f", (6.0,)),
    ("m_HaloTexture", 132, "<iq", (7002, 0)),
    ("m_SpotCookie", 144, "<iq", (7003, 0)),
    ("m_DefaultReflectionMode", 156, "<i", (1,)),
    ("m_DefaultReflectionResolution", 160, "<i", (256,)),
    ("m_ReflectionBounces", 164, "<i", (3,)),
    ("m_ReflectionIntensity", 168, "<f", (0.625,)),
    ("m_CustomReflection", 172, "<iq", (7004, 0)),
    ("m_AmbientProbe", 184, "<27f", tuple(0.5 + i for i in range(27))),
    ("m_GeneratedSkyboxReflection", 292, "<iq", (7005, 0)),
    ("m_Sun", 304, "<iq", (7006, 0)),
    ("m_IndirectSpecularColor", 316, "<4f", (0.9, 0.8, 0.7, 0.6)),
]
SIZE = 332

out = bytearray()
for name, offset, fmt, value in FIELDS:
    if len(out) != offset:
        sys.exit("%s at %d, listed at %d" % (name, len(out), offset))
    out.extend(struct.pack(fmt, *value))
if len(out) != SIZE:
    sys.exit("%d bytes, listed %d" % (len(out), SIZE))
sys.stdout.buffer.write(bytes(out))
