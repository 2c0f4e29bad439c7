#!/usr/bin/env python3
"""Writes a light probes asset's stored data to stdout, little endian, from its
field list: the name, the tetrahedra (indices, neighbours, then the matrix row
by row), the hull rays, the probe sets, the positions and the map of probe sets
outside the tetrahedralisation, then one harmonics record and one occlusion
record per probe. Arrays are an int32 count then the elements, padded to 4
bytes after, but for the map; an occlusion record is three fixed-capacity
arrays with no padding between them.

With "surplus" the first occlusion record stores six light indices, of which a
reader keeps four; with "bad-neighbour" a neighbour names a cell past the end;
with "unsorted-map" the map's entries are out of hash order."""
import struct
import sys

mode = sys.argv[1] if len(sys.argv) > 1 else ""
out = bytearray()


def align():
    while len(out) % 4:
        out.append(0)


def put(fmt, *values):
    out.extend(struct.pack("<" + fmt, *values))


name = b"Probes"
put("i", len(name))
out.extend(name)
align()

# One inner tetrahedron over probes 0-3 and its four outer cells.
cells = [
    ((0, 1, 2, 3), (1, 2, 3, 4), [0.5 + i for i in range(12)]),
    ((1, 2, 3, -1), (2, 3, 4, 0), [-1.0 - i for i in range(12)]),
    ((0, 2, 3, -2), (1, 3, 4, 0), [0.25 * i for i in range(12)]),
    ((0, 1, 3, -1), (1, 2, 4, 0), [2.0] * 12),
    ((0, 1, 2, -1), (1, 2, 3, 0), [0.125] * 12),
]
if mode == "bad-neighbour":
    cells[0] = ((0, 1, 2, 3), (1, 2, 3, 5), cells[0][2])
put("i", len(cells))
for indices, neighbors, matrix in cells:
    put("4i", *indices)
    put("4i", *neighbors)
    put("12f", *matrix)
align()

hull_rays = [(1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0), (-0.5, -0.5, -0.5)]
put("i", len(hull_rays))
for ray in hull_rays:
    put("3f", *ray)
align()

probe_sets = [(bytes(range(16)), 0, 3), (bytes(range(16, 32)), 3, 1)]
put("i", len(probe_sets))
for digest, offset, size in probe_sets:
    out.extend(digest)
    put("2i", offset, size)
align()

positions = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)]
put("i", len(positions))
for p in positions:
    put("3f", *p)
align()

# In ascending hash order (the first eight bytes are the low half).
outside = [(bytes([1] + [0] * 15), 7), (bytes([2] + [0] * 15), 9)]
if mode == "unsorted-map":
    outside.reverse()
put("i", len(outside))
for digest, index in outside:
    out.extend(digest)
    put("i", index)

put("i", len(positions))
for probe in range(len(positions)):
    put("27f", *[probe + 0.01 * k for k in range(27)])
align()

# Counts 4, 2 and 3 make the records end off a 4-byte boundary.
occlusion = [
    ([0, 1, 2, 3], [0.5, 0.25, 0.125, 1.0], [0, 1, 2, 3]),
    ([5, 6], [0.75, 0.5], [1, 2, 3]),
    ([-1, -1, -1, -1], [1.0, 1.0, 1.0, 1.0], [-1, -1, -1, -1]),
    ([2], [0.0], [0]),
]
if mode == "surplus":
    occlusion[0] = ([0, 1, 2, 3, 8, 9], occlusion[0][1], occlusion[0][2])
put("i", len(occlusion))
for lights, values, channels in occlusion:
    put("i", len(lights))
    put("%di" % len(lights), *lights)
    put("i", len(values))
    put("%df" % len(values), *values)
    put("i", len(channels))
    put("%db" % len(channels), *channels)
align()

sys.stdout.buffer.write(bytes(out))
