"""Independent references for the audio source's spatial pass, in float32.

rolloff MODE,MIN,MAX,SCALE,D ...   the rolloff gain per case; the custom curve
                                   is the default pair (0, 1) (1, 0), flat ends
room MIX ...                       the reverb room level in millibels
lowpass LEVEL ...                  the low-pass cutoff in Hz
doppler BLEND,LEVEL,FACTOR,OX,OY,OZ,VX,VY,VZ ...
                                   the pitch for a listener offset O and a
                                   relative velocity V
One value per line, in the order of the cases.
"""
import sys

import numpy as np

f = np.float32


def hermite(t, keys):
    """A cubic Hermite curve through (time, value, in slope, out slope) keys."""
    if t <= keys[0][0]:
        return keys[0][1]
    if t >= keys[-1][0]:
        return keys[-1][1]
    for (t0, v0, _, m0), (t1, v1, m1, _) in zip(keys, keys[1:]):
        if t0 <= t <= t1:
            dt = t1 - t0
            s = (t - t0) / dt
            h00 = 2 * s ** 3 - 3 * s ** 2 + 1
            h10 = s ** 3 - 2 * s ** 2 + s
            h01 = -2 * s ** 3 + 3 * s ** 2
            h11 = s ** 3 - s ** 2
            return h00 * v0 + h10 * dt * m0 + h01 * v1 + h11 * dt * m1
    raise ValueError(t)


def rolloff(mode, lo, hi, scale, d):
    mode = int(mode)
    lo, hi, scale, d = f(lo), f(hi), f(scale), f(d)
    if mode == 0:
        if scale != 1 and d > lo:
            d = f(lo + scale * (d - lo))
        gain = lo / max(d, f(1e-6))
    elif mode == 1:
        gain = (hi - d) / (hi - lo) if hi - lo > 0 else f(1)
    elif mode == 2:
        gain = hermite(float(d / hi), [(0, 1, 0, 0), (1, 0, 0, 0)]) if hi > 0 else 1
    else:
        gain = 1
    return float(np.clip(f(gain), 0, 1))


def room(mix):
    mix = f(mix)
    if mix > 1:
        return int((mix - f(1)) * f(10000))
    if mix > 0:
        return int(np.log10(mix) * f(2000))
    return -10000


def lowpass(level):
    level = f(level)
    return float(f(10) if level < 0 else f(10) + f(21990) * min(level, f(1)))


def doppler(blend, level, factor, ox, oy, oz, vx, vy, vz):
    o = np.array([ox, oy, oz], dtype=f)
    v = np.array([vx, vy, vz], dtype=f)
    blend, level, factor = f(blend), f(level), f(factor)
    if not (level > 0 and blend > 0):
        return 1.0
    length = np.linalg.norm(o)
    radial = np.dot(o, v) / length if length > 0 else f(0)
    ratio = max((f(340) - factor * level * radial) / f(340), f(1e-6))
    return float((f(1) - blend) + blend * ratio)


if __name__ == '__main__':
    command, cases = sys.argv[1], sys.argv[2:]
    for case in cases:
        values = [float(x) for x in case.split(',')]
        if command == 'rolloff':
            print('%.9g' % rolloff(*values))
        elif command == 'room':
            print(room(*values))
        elif command == 'lowpass':
            print('%.9g' % lowpass(*values))
        elif command == 'doppler':
            print('%.9g' % doppler(*values))
