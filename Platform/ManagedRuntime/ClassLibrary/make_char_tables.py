#!/usr/bin/env python3
"""Writes CorlibCharTables.inc: the upper- and lower-case letters of
the Basic Multilingual Plane and its simple one-to-one case mappings, from
Python's unicodedata.

usage: make_char_tables.py > CorlibCharTables.inc"""
import sys
import unicodedata


def runs(codes):
    """Runs (first, last, stride) covering exactly the given ascending codes."""
    out = []
    for c in codes:
        if out:
            first, last, stride = out[-1]
            if first == last and c - last in (1, 2):
                out[-1] = (first, c, c - last)
                continue
            if first != last and c - last == stride:
                out[-1] = (first, c, stride)
                continue
        out.append((c, c, 1))
    return out


def letters(category):
    return runs([c for c in range(0x10000) if unicodedata.category(chr(c)) == category])


def mapping(convert):
    """Runs (first, last, stride, delta): every stride-th code from first to
    last maps to itself + delta."""
    pairs = []
    for c in range(0x10000):
        m = convert(chr(c))
        if len(m) == 1 and ord(m) != c and ord(m) <= 0xFFFF:
            pairs.append((c, ord(m) - c))
    runs = []
    for c, d in pairs:
        if runs:
            first, last, stride, delta = runs[-1]
            if delta == d and first == last and c - last in (1, 2):
                runs[-1] = (first, c, c - last, d)
                continue
            if delta == d and first != last and c - last == stride:
                runs[-1] = (first, c, stride, d)
                continue
        runs.append((c, c, 1, d))
    return runs


def emit(name, rows, shape):
    print('const %s %s[] = {' % (shape, name))
    for i in range(0, len(rows), 6):
        print('    ' + ' '.join('{%s},' % ', '.join(str(v) if v < 0 else '0x%04X' % v for v in row) for row in rows[i:i + 6]))
    print('};')


def main():
    print('// Made by make_char_tables.py from Unicode %s; do not edit.' % unicodedata.unidata_version)
    emit('kUpperLetters', letters('Lu'), 'CharRun')
    emit('kLowerLetters', letters('Ll'), 'CharRun')
    emit('kToUpper', mapping(str.upper), 'CaseRun')
    emit('kToLower', mapping(str.lower), 'CaseRun')
    return 0


if __name__ == '__main__':
    sys.exit(main())
