#!/usr/bin/env python3
"""Blend-tree child weights with numpy, from the blend rules alone.

Each input line is one request; each output line the weights, in child order:
  1d <count> <thresholds...> <x>
  sd <count> <x0 y0 x1 y1 ...> <x> <y>        simple directional
  direct <normalise 0|1> <count> <values...>
"""
import sys

import numpy as np


def one_d(thresholds, x):
    t = np.asarray(thresholds, dtype=np.float64)
    x = float(np.clip(x, t[0], t[-1]))
    n = len(t)
    w = np.zeros(n)
    for i in range(n):
        # Hat function: 1 at t[i], falling to 0 at both neighbours.
        if x >= t[i]:
            if i == n - 1:
                w[i] = 1.0
            elif x > t[i + 1]:
                w[i] = 0.0
            elif t[i + 1] == t[i]:
                w[i] = 1.0
            else:
                w[i] = np.interp(x, [t[i], t[i + 1]], [1.0, 0.0])
        else:
            if i == 0:
                w[i] = 1.0
            elif x < t[i - 1]:
                w[i] = 0.0
            else:
                w[i] = np.interp(x, [t[i - 1], t[i]], [0.0, 1.0])
    return w


def simple_directional(points, p):
    points = np.asarray(points, dtype=np.float64).reshape(-1, 2)
    p = np.asarray(p, dtype=np.float64)
    n = len(points)
    w = np.zeros(n)
    if n <= 1:
        w[:n] = 1.0
        return w
    at_origin = np.all(points == 0.0, axis=1)
    if not p.any():
        if at_origin.any():
            w[np.argmax(at_origin)] = 1.0
        else:
            w[:] = 1.0 / n
        return w
    if at_origin.sum() > 1:
        return w
    dirs = np.zeros_like(points)
    dirs[~at_origin] = points[~at_origin] / np.linalg.norm(points[~at_origin], axis=1)[:, None]
    score = dirs @ p
    side = dirs[:, 0] * p[1] - dirs[:, 1] * p[0]
    best = {}
    for positive in (True, False):
        chosen = ~at_origin & ((side >= 0.0) if positive else (side < 0.0))
        if chosen.any():
            # argmax keeps the first of equal scores.
            candidates = np.where(chosen, score, -np.inf)
            best[positive] = int(np.argmax(candidates))
    rest = 1.0
    if len(best) == 2:
        a, b = best[True], best[False]
        m = np.column_stack([points[a], points[b]])
        if abs(np.linalg.det(m)) > 0.0:
            wa, wb = np.linalg.solve(m, p)
            rest = 1.0 - wa - wb
            if rest < 0.0:
                rest = 0.0
                wa, wb = wa / (wa + wb), wb / (wa + wb)
            elif rest > 1.0:
                rest, wa, wb = 1.0, 0.0, 0.0
            w[a], w[b] = wa, wb
    if at_origin.any():
        w[np.argmax(at_origin)] = rest
    else:
        w += rest / n
    return w


def direct(normalise, values):
    v = np.asarray(values, dtype=np.float64)
    w = np.maximum(v, 0.0)
    total = v.sum()
    if normalise and total > 1.0:
        w = w / total
    return w


for line in sys.stdin:
    fields = line.split()
    if not fields:
        continue
    kind, numbers = fields[0], [float(f) for f in fields[1:]]
    if kind == "1d":
        n = int(numbers[0])
        weights = one_d(numbers[1:1 + n], numbers[1 + n])
    elif kind == "sd":
        n = int(numbers[0])
        weights = simple_directional(numbers[1:1 + 2 * n], numbers[1 + 2 * n:3 + 2 * n])
    elif kind == "direct":
        n = int(numbers[1])
        weights = direct(bool(numbers[0]), numbers[2:2 + n])
    else:
        sys.exit("unknown request " + kind)
    print(" ".join(repr(float(x)) for x in weights))
