#!/usr/bin/env python3
"""Blend-tree child weights with numpy, from the blend rules alone.

Each input line is one request; each output line the weights, in child order:
  1d <count> <thresholds...> <x>
  sd <count> <x0 y0 x1 y1 ...> <x> <y>        simple directional
  direct <normalise 0|1> <count> <values...>
  fd <count> <positions> <pair vectors, count*count> <pair factors> <x> <y>
  fc <count> <positions> <pair vectors, count*count> <pair factors> <x> <y>
Freeform kinds: every other child is a neighbour, in child order; the pair
entry of child c and neighbour k sits at c + k * count.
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


def normalised(w):
    total = w.sum()
    return w / total if total > 0.0 else w


def freeform_directional(points, pairs, factors, p):
    n = len(points)
    h = float(np.linalg.norm(p))
    at_origin = np.all(points == 0.0, axis=1)
    angle = np.zeros(n)
    magnitude = np.zeros(n)
    for i in range(n):
        length = float(np.linalg.norm(points[i]))
        if not at_origin[i] and h > 0.0:
            angle[i] = np.arccos(np.clip(points[i] @ p / (length * h), -1.0, 1.0))
            if points[i][0] * p[1] - points[i][1] * p[0] < 0.0:
                angle[i] = -angle[i]
        magnitude[i] = h - length
    w = np.zeros(n)
    for i in range(n):
        w[i] = 1.0 - abs(angle[i]) / np.pi
        for k in range(n):
            if k == i:
                continue
            pa, pm = pairs[i + k * n]
            factor = factors[i + k * n]
            a = angle[i]
            if at_origin[i]:
                pa = a = angle[k]
            elif at_origin[k]:
                pa = a
            elif pa == 0.0 or h == 0.0:
                a = pa
            pair_weight = 1.0 - (pa * a + pm * magnitude[i] * factor) / (pa * pa + pm * pm)
            if pair_weight <= 0.0:
                w[i] = 0.0
                break
            w[i] = min(w[i], pair_weight)
    if w.sum() <= 0.0:
        return np.full(n, 1.0 / n)
    return normalised(w)


def freeform_cartesian(points, pairs, factors, p):
    n = len(points)
    w = np.ones(n)
    for i in range(n):
        offset = p - points[i]
        for k in range(n):
            if k == i:
                continue
            pair_weight = 1.0 - offset @ pairs[i + k * n] * factors[i + k * n]
            if pair_weight < 0.0:
                w[i] = 0.0
                break
            w[i] = min(w[i], pair_weight)
    return normalised(w)


def freeform(function, numbers):
    n = int(numbers[0])
    at = 1
    points = np.asarray(numbers[at:at + 2 * n], dtype=np.float64).reshape(n, 2)
    at += 2 * n
    pairs = np.asarray(numbers[at:at + 2 * n * n], dtype=np.float64).reshape(n * n, 2)
    at += 2 * n * n
    factors = np.asarray(numbers[at:at + n * n], dtype=np.float64)
    at += n * n
    return function(points, pairs, factors, np.asarray(numbers[at:at + 2], dtype=np.float64))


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
    elif kind == "fd":
        weights = freeform(freeform_directional, numbers)
    elif kind == "fc":
        weights = freeform(freeform_cartesian, numbers)
    else:
        sys.exit("unknown request " + kind)
    print(" ".join(repr(float(x)) for x in weights))
