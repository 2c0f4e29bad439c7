#pragma once
// Python that writes "tone.xm" into `folder`: one sample, the 32-byte int8
// array `cycle` (the script defines it first, with `struct` and numpy as
// `np`), looped and struck at C-4 with linear frequencies in the first row of
// a 64-row pattern at speed 6 and 125 BPM, which lasts 7.68 s.

inline constexpr char kToneXmWriter[] = R"(
xm = b'Extended Module: ' + b'test module'.ljust(20, b'\0') + b'\x1a' + b'writer'.ljust(20, b'\0') + struct.pack('<H', 0x0104)
# header size, song length, restart, channels, patterns, instruments, linear frequencies, speed, BPM
xm += struct.pack('<IHHHHHHHH', 276, 1, 0, 2, 1, 1, 1, 6, 125) + bytes(256)
rows = bytearray()
for row in range(64):
    rows += bytes([49, 1, 0, 0, 0]) if row == 0 else bytes([0x80])
    rows += bytes([0x80])
xm += struct.pack('<IBHH', 9, 0, 64, len(rows)) + bytes(rows)
xm += struct.pack('<I22sBH', 263, b'cycle', 0, 1) + struct.pack('<I', 40) + bytes(96 + 48 + 48 + 14) + struct.pack('<H', 0) + bytes(22)
xm += struct.pack('<IIIBbBBbB22s', 32, 0, 32, 64, 0, 1, 128, 0, 0, b'cycle')
xm += np.diff(np.concatenate([[0], cycle.astype(np.int16)])).astype(np.int8).tobytes()
open(folder + '/tone.xm', 'wb').write(xm)
)";
