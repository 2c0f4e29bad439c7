# Packs stored connect settings as a little-endian writer lays them out:
# strings are a length and the bytes padded to 4, a run of bools is padded to 4.
#   full  the current form
#   old   the form written before "m_TestInitMode" existed
import struct
import sys


def text(t):
    b = struct.pack('<i', len(t)) + t
    return b + bytes(-len(b) % 4)


def flags(*values):
    b = bytes(values)
    return b + bytes(-len(b) % 4)


def pack(with_init_mode):
    d = flags(1, 1) + text(b'https://127.0.0.1/v1/events') + text(b'https://127.0.0.1')
    if with_init_mode:
        d += struct.pack('<i', 2)
    d += text(b'crash') + text(b'native') + flags(1)
    d += flags(1, 1)
    d += flags(1, 0, 1) + text(b'ev') + text(b'cfg')
    d += flags(1, 0, 1) + text(b'game')
    d += flags(1)
    return d


print(pack(sys.argv[1] == 'full').hex(), end='')
