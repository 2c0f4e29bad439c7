#!/usr/bin/env python3
"""Reads an averaging report and its companion as the app's texts lay them
out and checks them on their own: the count against the rows, the row
numbers, every statistic recomputed in numpy float32 (summed in list order;
each stated value must read back to exactly that float32)
and the companion's statistics and rows against the report's.

usage: check_reports.py REPORT COMPANION point|time
Prints what differs and exits 1, or exits 0."""
import sys

import numpy as np

LABELS = ["Velocity", "Volume flow", "Temperature", "Humidity", "Wet bulb", "Dew point", "CO2"]
COMPANION_ORDER = ["Velocity", "Volume flow", "Temperature", "Wet bulb", "Dew point", "Humidity", "CO2"]


def statistics(label, texts):
    if label == "CO2":
        values = [int(t) for t in texts]
        total = sum(values)
        return [str(int(total / len(values))), str(min(values)), str(max(values))]
    values = [np.float32(float(t)) for t in texts]
    total = np.float32(0)
    for v in values:
        total = np.float32(total + v)
    average = np.float32(total / np.float32(len(values)))
    return [average, min(values), max(values)]


def same(label, stated, expected):
    """CO2 as integer texts; floats as the float32 each text reads back to."""
    if label == "CO2":
        return stated == expected
    return all(np.float32(float(t)) == e for t, e in zip(stated, expected))


def main():
    report_path, companion_path, kind = sys.argv[1:4]
    report = open(report_path, encoding="utf-8").read()
    companion = open(companion_path, encoding="utf-8").read()
    errors = []
    lines = report.rstrip("\n").split("\n")
    count_label = "Points" if kind == "point" else "Samples"
    head = {}
    for line in lines[1:6]:
        key, _, value = line.partition(": ")
        head[key] = value
    count = int(head[count_label])
    at = lines.index(next(l for l in lines if l.startswith("Statistic,")))
    columns = lines[at].split(",")[1:]
    n = len(columns)
    if columns != LABELS[:n]:
        errors.append("columns %s" % columns)
    stated = {}
    for s, name in enumerate(["Average", "Minimum", "Maximum"]):
        cells = lines[at + 1 + s].split(",")
        if cells[0] != name:
            errors.append("line %r" % lines[at + 1 + s])
        for c, label in enumerate(columns):
            stated.setdefault(label, []).append(cells[1 + c])
    rows = [l.split(",") for l in lines[at + 6:]]
    if len(rows) != count:
        errors.append("%d rows for a count of %d" % (len(rows), count))
    for k, row in enumerate(rows):
        if row[0] != str(k + 1) or len(row) != 2 + n:
            errors.append("row %r" % row)
            break
    for c, label in enumerate(columns):
        expected = statistics(label, [row[2 + c] for row in rows])
        if not same(label, stated[label], expected):
            errors.append("%s: report says %s, numpy %s" % (label, stated[label], expected))

    fields = companion.rstrip("\n").split(",")
    if fields[0] != head["Device number"] or fields[1] != head["Device name"]:
        errors.append("companion names %r %r" % (fields[0], fields[1]))
    if fields[3] != "%s: %d" % (count_label, count):
        errors.append("companion count %r" % fields[3])
    order = [l for l in COMPANION_ORDER if l in columns]
    for s, name in enumerate(["average", "minimum", "maximum"]):
        for q, label in enumerate(order):
            field = fields[4 + s * n + q]
            prefix = "%s %s: " % (label, name)
            value = field[len(prefix):].split(" ")[0]
            if not field.startswith(prefix) or value != stated[label][s]:
                errors.append("companion %r, report %s" % (field, stated[label][s]))
    points = fields[4 + 3 * n:]
    if len(points) != count:
        errors.append("%d companion rows for %d" % (len(points), count))
    for k, (field, row) in enumerate(zip(points, rows)):
        parts = field.split("  ")
        number = parts[0].split(" ")[0]
        values = [p.split(" ")[0] for p in parts[1:]]
        expected = [row[2 + columns.index(label)] for label in order]
        if number != "%d." % (k + 1) or values != expected or (kind == "point" and parts[0] != "%d. %s" % (k + 1, row[1])):
            errors.append("companion row %r, report row %r" % (field, row))
            break
    for e in errors[:20]:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
