#!/usr/bin/env python3
"""Reads a streamed Sprite (little endian, no type tree) with struct and
prints its fields as key=value lines, for the sprite tests."""
import struct, sys

data = open(sys.argv[1], 'rb').read()
at = 0

def take(fmt):
    global at
    values = struct.unpack_from('<' + fmt, data, at)
    at += struct.calcsize('<' + fmt)
    return values

def align():
    global at
    at = (at + 3) & ~3

def string():
    (n,) = take('i')
    s = data[at:at + n].decode()
    take('%ds' % n)
    align()
    return s

out = {}
out['name'] = string()
out['rect'] = take('4f')
out['offset'] = take('2f')
out['border'] = take('4f')
out['pixelsToUnits'] = take('f')[0]
out['pivot'] = take('2f')
out['extrude'] = take('I')[0]
out['isPolygon'] = take('B')[0]
align()
out['guid'] = take('4I')
out['key'] = take('q')[0]
(tags,) = take('i')
out['tags'] = [string() for _ in range(tags)]
align()
out['atlas'] = take('iq')
# Render data.
out['texture'] = take('iq')
out['alphaTexture'] = take('iq')
(subMeshes,) = take('i')
subs = []
for _ in range(subMeshes):
    first, count, topology, base, firstVertex, vertexCount = take('IIiIII')
    take('6f')  # local bounds
    subs.append((first, count, topology, base, firstVertex, vertexCount))
out['subMeshes'] = subs
align()
(indexBytes,) = take('i')
indices = struct.unpack_from('<%dH' % (indexBytes // 2), data, at)
take('%ds' % indexBytes)
align()
out['indices'] = indices
channelMask, vertexCount = take('iI')
(channelCount,) = take('i')
channels = [take('4B') for _ in range(channelCount)]
(dataSize,) = take('I')
vertexBytes = data[at:at + dataSize]
take('%ds' % dataSize)
align()
out['vertexCount'] = vertexCount
out['channelMask'] = channelMask
# Positions: channel 0 in stream 0, stride = sum of the stream's channel sizes.
sizes = {0: 4, 1: 2, 2: 1, 3: 1, 4: 1, 5: 2, 6: 2, 7: 1, 8: 1, 9: 2, 10: 2, 11: 4, 12: 4}
stride = sum(sizes.get(c[2], 4) * c[3] for c in channels if c[0] == 0 and c[3] != 0)
positions = []
for i in range(vertexCount):
    positions.append(struct.unpack_from('<3f', vertexBytes, i * stride + channels[0][1]))
out['positions'] = positions
out['textureRect'] = take('4f')
out['textureRectOffset'] = take('2f')
out['atlasRectOffset'] = take('2f')
out['settingsRaw'] = take('I')[0]
out['uvTransform'] = take('4f')
out['downscaleMultiplier'] = take('f')[0]
align()
(shapes,) = take('i')
shape = []
for _ in range(shapes):
    (points,) = take('i')
    shape.append([take('2f') for _ in range(points)])
align()
out['physicsShape'] = shape
out['consumed'] = at
out['size'] = len(data)
for k, v in out.items():
    print('%s=%r' % (k, v))
