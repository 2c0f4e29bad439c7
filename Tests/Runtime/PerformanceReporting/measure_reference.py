"""Replays frames through a numpy float32 model of the frame-time measure.

Input file: first line "rate minimum_span_bits", then one line per run of
frames: "time_bits count draw_calls batches" (floats as their 32-bit
patterns). Prints one JSON object with the final state; float values are
given as their 32-bit patterns so the comparison is exact.
"""
import sys

import numpy as np

f32 = np.float32
BIN_COUNT = 120
BIN_RANGE = [30, 60, 70, 80, 90, 100, 110, 120]
THRESHOLDS = [0.0005, 0.001, 0.002, 0.004, 0.008, 0.016, 0.032, 0.064]


def bits_to_float(bits):
    return np.array([bits], dtype=np.uint32).view(np.float32)[0]


def float_to_bits(value):
    return int(np.array([value], dtype=np.float32).view(np.uint32)[0])


def edges():
    e = np.zeros(BIN_COUNT, dtype=np.float32)
    e[0] = f32(0.005)
    j = 0
    for i in range(BIN_COUNT - 2):
        if i >= BIN_RANGE[j]:
            j += 1
        e[i + 1] = f32(e[i] + f32(THRESHOLDS[j]))
    e[BIN_COUNT - 1] = np.inf
    return e


def find_bin(e, t):
    above = np.nonzero(e > t)[0]
    return int(above[0]) if above.size else BIN_COUNT - 1


class Measure:
    def __init__(self, rate, wrap):
        rate = 60 if rate < 1 else rate
        self.wrap = wrap
        self.T = f32(f32(1.0) / f32(rate))
        self.e = edges()
        self.target = find_bin(self.e, self.T)
        self.window = [self.target] * (rate * 120)
        self.bins = [0] * BIN_COUNT
        self.bins[self.target] = rate * 120
        self.worst = [0] * BIN_COUNT
        self.pos = 0
        self.dropped = 0
        self.worst_dropped = 0
        self.counter = 0
        self.span = f32(0)
        self.draws = f32(0)
        self.batches = f32(0)
        self.copies = 0

    def take(self, count, amount):
        if self.wrap:
            return (count - amount) % (1 << 32)
        return count - min(count, amount)

    def measure(self, t, m, draws, batches):
        T = self.T
        k = find_bin(self.e, t)
        tp = t if t > T else T
        self.counter += 1
        w = int(np.trunc(f32(tp / T)))
        d = int(np.trunc(f32(f32(tp - T) / T)))
        nxt = (self.pos + 1) % len(self.window)
        old = self.window[nxt]
        if self.counter >= 120:
            if old > self.target:
                self.dropped = self.take(self.dropped, d)
            self.bins[old] = self.take(self.bins[old], w)
            self.counter -= 1
        self.window[self.pos] = k
        self.pos = nxt
        self.bins[k] = (self.bins[k] + w) % (1 << 32)
        if k > self.target:
            self.dropped = (self.dropped + d) % (1 << 32)
        self.span = f32(self.span + tp)
        if self.span >= m and self.dropped > self.worst_dropped:
            self.span = f32(0)
            self.worst_dropped = self.dropped
            self.worst = list(self.bins)
            self.copies += 1
        self.draws = f32(f32(self.draws * f32(0.9)) + f32(f32(draws) * f32(0.10000002)))
        self.batches = f32(f32(self.batches * f32(0.9)) + f32(f32(batches) * f32(0.10000002)))


def main():
    wrap = len(sys.argv) > 2 and sys.argv[2] == "wrap"
    with open(sys.argv[1]) as f:
        lines = [line.split() for line in f if line.strip()]
    rate = int(lines[0][0])
    m = bits_to_float(int(lines[0][1]))
    meas = Measure(rate, wrap)
    with np.errstate(all="ignore"):
        for bits, count, draws, batches in lines[1:]:
            t = bits_to_float(int(bits))
            for _ in range(int(count)):
                meas.measure(t, m, int(draws), int(batches))
    state = {
        "edges": [float_to_bits(x) for x in meas.e],
        "target_bin": meas.target,
        "window_size": len(meas.window),
        "target_time": float_to_bits(meas.T),
        "bins": meas.bins,
        "worst": meas.worst,
        "dropped": meas.dropped,
        "worst_dropped": meas.worst_dropped,
        "counter": meas.counter,
        "position": meas.pos,
        "span": float_to_bits(meas.span),
        "draws": float_to_bits(meas.draws),
        "batches": float_to_bits(meas.batches),
        "copies": meas.copies,
    }
    for key, value in state.items():
        values = value if isinstance(value, list) else [value]
        print(key, " ".join(str(v) for v in values))


if __name__ == "__main__":
    main()
