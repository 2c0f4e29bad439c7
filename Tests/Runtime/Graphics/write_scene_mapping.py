#!/usr/bin/env python3
"""Writes a GI scene mapping's stored data to stdout, little endian, from its
field table: five arrays, each a 4-byte count and its elements, in the order
renderers, systems, probe sets, atlases, terrain chunks. An object reference
is a 4-byte file ID and an 8-byte path ID; a hash is 16 bytes."""
import struct
import sys


def array(elements):
    return struct.pack("<i", len(elements)) + b"".join(elements)


def renderer(file_id, st, system_id, hash_byte):
    return struct.pack("<iq4fi", file_id, 0, *st, system_id) + bytes([hash_byte] * 16)


def system(renderer_index, renderer_size, atlas, ox, oy, input_byte, radiosity_byte):
    return (struct.pack("<IIiii", renderer_index, renderer_size, atlas, ox, oy)
            + bytes([input_byte] * 16) + bytes([radiosity_byte] * 16))


def atlas(size, hash_byte, first_system):
    return struct.pack("<i", size) + bytes([hash_byte] * 16) + struct.pack("<i", first_system)


data = (array([renderer(7001, (0.5, 0.25, 0.125, 0.0625), 0, 0x11),
               renderer(7002, (1.0, 1.0, 0.0, 0.0), 0, 0x12)])
        + array([system(0, 2, 0, 3, 4, 0x21, 0x22)])
        + array([bytes(range(16))])
        + array([atlas(256, 0x31, 0)])
        + array([struct.pack("<iii", 0, 4, 3)]))
sys.stdout.buffer.write(data)
