"""Independent references for the audio source tests.

pack CLIP             hex of a stored source (current form) with fixed settings
openal R LO HI VOL MAX  the rolloff keys of the first stored version, one
                      "time value inSlope outSlope" line per key, float32
"""
import struct
import sys

import numpy as np


def curve(keys):
    data = struct.pack('<i', len(keys))
    for key in keys:
        data += struct.pack('<4f', *key)
    return data + struct.pack('<3i', 2, 2, 4)


def pack(clip):
    data = struct.pack('<iq', 0, 0) + bytes([1, 0, 0, 0])            # game object, enabled
    data += struct.pack('<iq', 0, 0) + struct.pack('<iq', clip, 0)   # mixer group, clip
    data += bytes([0, 0, 0, 0])                                      # play on awake
    data += struct.pack('<ff', 0.25, -0.5) + bytes([1, 0, 1, 0])     # volume, pitch, flags
    data += struct.pack('<iffffi', 200, 0.5, 2.0, 40.0, -0.75, 1)
    data += bytes([1, 0, 1, 0])                                      # bypass flags
    data += curve([(0, 1, 0, 0), (1, 0, 0, 0)])                      # rolloff
    data += curve([(0, 0.5, 0, 0)])                                  # pan level
    data += curve([(0, 0.25, 0, 0), (0.5, 1, 2, -2)])                # spread
    data += curve([(0, 1.1, 0, 0)])                                  # reverb zone mix
    return data.hex()


def openal(r, lo, hi, volume, max_distance):
    f = np.float32
    r, lo, hi, volume, max_distance = f(r), f(lo), f(hi), f(volume), f(max_distance)

    def g(x):
        den = (x - f(1)) * r + f(1)
        k = f(1) / den if den > f(0) else f(1)
        return max(lo, min(hi, f(volume * k)))

    keys = [(f(0), g(f(0)), f(0), f(0))]
    t = f(0.1)
    while t < max_distance:
        h = f(t / f(10))
        v = g(t)
        keys.append((t, v, f((v - g(f(t - h))) / h), f((g(f(t + h)) - v) / h)))
        t = f(t * f(2))
    keys.append((max_distance, g(max_distance), f(0), f(0)))
    return '\n'.join('%.9g %.9g %.9g %.9g' % tuple(float(x) for x in key) for key in keys)


if __name__ == '__main__':
    if sys.argv[1] == 'pack':
        print(pack(int(sys.argv[2])), end='')
    elif sys.argv[1] == 'openal':
        print(openal(*[float(a) for a in sys.argv[2:7]]))
