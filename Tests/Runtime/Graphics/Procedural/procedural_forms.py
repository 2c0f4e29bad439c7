#!/usr/bin/env python3
"""Independent writer and reader of the procedural stored forms and cache
files (little endian, no type tree), for the procedural tests.
  write-material OUT BASE FLAGS BEHAVIOUR PROTOTYPE   a streamed ProceduralMaterial after the
                                                      material's own bytes in BASE
  write-texture OUT FORMAT USAGE                      a streamed ProceduralTexture
  read-material IN BASELENGTH                         prints key=value lines
  read-cache IN                                       prints a cache file's header"""
import struct, sys


class Out:
    def __init__(self):
        self.b = bytearray()

    def align(self):
        while len(self.b) % 4:
            self.b.append(0)

    def put(self, fmt, *v):
        self.b += struct.pack('<' + fmt, *v)

    def string(self, text):
        data = text.encode()
        self.put('i', len(data))
        self.b += data
        self.align()

    def pptr(self, file_id=0, path_id=0):
        self.put('iq', file_id, path_id)


def write_input(out):
    for text in ('$randomseed', 'Seed', '', ''):
        out.string(text)
    out.put('i', 4)                        # type
    out.put('4f', 7, 0, 0, 0)              # value scalars
    out.pptr()                             # value texture
    out.string('')                         # stringvalue
    out.put('iII', 4, 2, 1234)             # internal type, index, identifier
    out.put('i', 0)                        # componentLabels
    out.align()
    out.put('fffI', 0, 100, 1, 0x14)       # minimum, maximum, step, flags (hint + clamp)
    out.put('i', 2)
    out.put('II', 5, 9)                    # alteredTexturesUID
    out.put('i', 1)
    out.put('i', 3)
    out.string('three')
    out.align()


def write_material(path, base, flags, behaviour, prototype):
    out = Out()
    out.b += open(base, 'rb').read()
    out.put('ii', 512, 256)
    out.put('?', True)
    out.align()
    out.put('i', 1)
    out.pptr(0, 77)
    out.align()
    out.put('I', flags)
    if behaviour is not None:
        out.put('i', behaviour)
    out.pptr()
    out.put('i', 1)
    write_input(out)
    out.align()
    out.string(prototype)
    out.put('i', 42)
    out.b += bytes(range(1, 17))
    open(path, 'wb').write(out.b)


def write_texture(path, fmt, usage):
    out = Out()
    out.string('tex')
    out.put('i?', 4, False)
    out.align()
    out.pptr()
    out.put('Q', (7 << 32) | 7)
    out.put('ii', 1, 0)
    out.put('Q', 0)
    out.put('??', True, False)
    out.align()
    out.put('ii', 0, fmt)
    out.put('iifiii', 1, 1, 0.0, 0, 0, 0)  # GLTextureSettings
    out.put('i', 0)
    out.align()
    out.put('4i', 0, 0, 0, 66)
    out.put('4i', 0, 0, 0, 66)
    out.put('ii', usage, 1)
    open(path, 'wb').write(out.b)


def read_material(path, base_length):
    data = open(path, 'rb').read()
    at = [base_length]

    def take(fmt):
        v = struct.unpack_from('<' + fmt, data, at[0])
        at[0] += struct.calcsize('<' + fmt)
        return v

    def align():
        at[0] = (at[0] + 3) & ~3

    def string():
        (n,) = take('i')
        s = data[at[0]:at[0] + n].decode()
        at[0] += n
        align()
        return s

    print('size=%d,%d' % take('ii'))
    take('?')
    align()
    (n,) = take('i')
    for _ in range(n):
        take('iq')
    align()
    print('flags=0x%x' % take('I'))
    print('behaviour=%d' % take('i'))
    take('iq')
    (inputs,) = take('i')
    for _ in range(inputs):
        print('input=%s' % string())
        for _ in range(3):
            string()
        take('i')
        print('value=%g' % take('4f')[0])
        take('iq')
        string()
        take('iII')
        (labels,) = take('i')
        for _ in range(labels):
            string()
        align()
        take('fffI')
        (altered,) = take('i')
        take('%dI' % altered)
        (items,) = take('i')
        for _ in range(items):
            take('i')
            string()
        align()
    align()
    print('prototype=%s' % string())
    print('rate=%d' % take('i'))
    print('hash=%s' % ','.join(str(b) for b in take('16B')))
    print('end=%d' % (at[0] == len(data)))


def read_cache(path):
    data = open(path, 'rb').read()
    magic, width, height, fmt, order, mips, _, packed, unpacked = struct.unpack_from('<IHHBBBBII', data, 0)
    print('magic=0x%08X' % magic)
    print('size=%d,%d' % (width, height))
    print('format=%d' % fmt)
    print('mips=%d' % mips)
    print('unpacked=%d' % unpacked)
    print('length_ok=%d' % (len(data) == packed + 20))
    try:
        import lz4.block
        pixels = lz4.block.decompress(data[20:], uncompressed_size=unpacked)
        print('first=%s' % ','.join(str(b) for b in pixels[:4]))
    except ImportError:
        pass


command = sys.argv[1]
if command == 'write-material':
    write_material(sys.argv[2], sys.argv[3], int(sys.argv[4], 0),
                   None if sys.argv[5] == '-' else int(sys.argv[5]), sys.argv[6] if len(sys.argv) > 6 else '')
elif command == 'write-texture':
    write_texture(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
elif command == 'read-material':
    read_material(sys.argv[2], int(sys.argv[3]))
elif command == 'read-cache':
    read_cache(sys.argv[2])
