#!/usr/bin/env python3
# Reads a streamed key stream (frames of time, key count, then per key the
# curve index and four coefficients, all 32-bit little-endian words) and
# prints each curve's cubic at every requested time, one line per time.
# Usage: streamed_clip_reference.py STREAM CURVES TIME...
import sys
import numpy as np

words = np.fromfile(sys.argv[1], dtype="<u4")
curves = int(sys.argv[2])
times = np.array([float(t) for t in sys.argv[3:]], dtype=np.float32)

# Every key of the stream as (frame time, curve, a, b, c, d).
keys = []
pos = 0
while pos + 2 <= len(words):
    frame_time = words[pos:pos + 1].view("<f4")[0]
    count = int(words[pos + 1])
    body = words[pos + 2:pos + 2 + 5 * count].reshape(count, 5)
    for row in body:
        keys.append((frame_time, int(row[0]), *row[1:5].view("<f4")))
    pos += 2 + 5 * count

for t in times:
    key_time = np.zeros(curves, dtype=np.float32)
    coeff = np.zeros((curves, 4), dtype=np.float32)
    for frame_time, curve, a, b, c, d in keys:
        if frame_time <= t and curve < curves:
            key_time[curve] = frame_time
            coeff[curve] = (a, b, c, d)
    u = (t - key_time).astype(np.float64)
    value = np.polyval(coeff.astype(np.float64).T, u)
    print(" ".join("%.9g" % v for v in value))
