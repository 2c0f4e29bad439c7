#!/usr/bin/env python3
"""Writes the stored data of a light probe proxy volume ("volume") or a
projector ("projector") to stdout, little endian, from the field lists: the
component's game object reference (4-byte file ID, 8-byte path ID), the
behaviour's enabled byte padded to 4, then the component's fields in order;
a bool padded to 4. Each field gets a distinct value; references carry
instance IDs as file IDs, as a reader without remapping stores them."""
import struct
import sys

HEAD = [("m_GameObject", "<iq", (0, 0)), ("m_Enabled", "<B3x", (1,))]
VOLUME = HEAD + [
    ("m_BoundsMode", "<i", (2,)),
    ("m_ResolutionMode", "<i", (1,)),
    ("m_RefreshMode", "<i", (2,)),
    ("m_FixedResolutionX", "<I", (64,)),
    ("m_FixedResolutionY", "<I", (3,)),
    ("m_FixedResolutionZ", "<I", (5,)),
    ("m_ProbeDensity", "<f", (0.25,)),
    ("m_CustomBoxSize", "<3f", (1.5, 2.5, 3.5)),
    ("m_CustomBoxCenter", "<3f", (-1.0, 0.5, 4.0)),
    ("m_ProbePositionMode", "<i", (1,)),
]
PROJECTOR = HEAD + [
    ("m_NearClipPlane", "<f", (0.25,)),
    ("m_FarClipPlane", "<f", (40.0,)),
    ("m_FieldOfView", "<f", (35.0,)),
    ("m_AspectRatio", "<f", (1.5,)),
    ("m_Orthographic", "<?3x", (True,)),
    ("m_OrthographicSize", "<f", (3.0,)),
    ("m_Material", "<iq", (7001, 0)),
    ("m_IgnoreLayers", "<I", (0x8008,)),
]

fields = VOLUME if sys.argv[1] == "volume" else PROJECTOR
sys.stdout.buffer.write(b"".join(struct.pack(fmt, *value) for _, fmt, value in fields))
