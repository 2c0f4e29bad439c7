#!/usr/bin/python3
"""An independent CRN writer (plain Python, struct and heapq) for one DXT1 and
one ETC1 texture, and Pillow's DDS reader as the reference decoder.

  crn_reference_writer.py write OUTDIR
      writes dxt1.crn, dxt1.blocks (every level's DXT1 blocks, level 0 first),
      dxt1.rgba (level 0's pixels, RGBA8, rows of 20), etc1.crn, etc1.blocks.
  crn_reference_writer.py dds-pixels FILE.dds OUT.rgba
      decodes the DDS file with Pillow and writes its RGBA8 pixels.
"""
import heapq
import os
import random
import struct
import sys

ORDER = [17, 18, 19, 20, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15, 16]


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def data(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def huffman_lengths(freq, limit):
    used = [s for s, f in enumerate(freq) if f]
    if not used:
        used, freq = [0], [1] + list(freq[1:])
    lengths = [0] * len(freq)
    if len(used) == 1:
        lengths[used[0]] = 1
        return lengths
    freq = list(freq)
    while True:
        heap = [(freq[s], i, [s]) for i, s in enumerate(used)]
        heapq.heapify(heap)
        depth = {s: 0 for s in used}
        tie = len(used)
        while len(heap) > 1:
            fa, _, a = heapq.heappop(heap)
            fb, _, b = heapq.heappop(heap)
            for s in a + b:
                depth[s] += 1
            heapq.heappush(heap, (fa + fb, tie, a + b))
            tie += 1
        if max(depth.values()) <= limit:
            for s in used:
                lengths[s] = depth[s]
            return lengths
        freq = [(f + 1) // 2 for f in freq]


def canonical_codes(lengths):
    codes, code = {}, 0
    for length in range(1, 17):
        for s, l in enumerate(lengths):
            if l == length:
                codes[s] = (code, length)
                code += 1
        code <<= 1
    return codes


def send_model(out, lengths):
    """Code lengths as literals and zero runs (17: 3-10, 18: 11-138)."""
    items, i = [], 0
    while i < len(lengths):
        run = 1
        while i + run < len(lengths) and lengths[i + run] == 0 and lengths[i] == 0:
            run += 1
        if lengths[i] == 0 and run >= 11:
            run = min(run, 138)
            items.append((18, run - 11, 7))
        elif lengths[i] == 0 and run >= 3:
            run = min(run, 10)
            items.append((17, run - 3, 3))
        else:
            run = 1
            items.append((lengths[i], 0, 0))
        i += run
    freq = [0] * 21
    for sym, _, _ in items:
        freq[sym] += 1
    cl = huffman_lengths(freq, 7)
    codes = canonical_codes(cl)
    sent = max([k + 1 for k in range(21) if cl[ORDER[k]]] + [1])
    out.put(len(lengths), 14)
    out.put(sent, 5)
    for k in range(sent):
        out.put(cl[ORDER[k]], 3)
    for sym, extra, nbits in items:
        out.put(*codes[sym])
        out.put(extra, nbits)


class Model:
    def __init__(self, size):
        self.freq = [0] * size

    def build(self):
        self.lengths = huffman_lengths(self.freq, 16)
        self.codes = canonical_codes(self.lengths)


def section(symbols, sizes):
    """A palette's own models, then its (model, symbol) stream."""
    models = [Model(n) for n in sizes]
    for m, s in symbols:
        models[m].freq[s] += 1
    out = Bits()
    for m in models:
        m.build()
        send_model(out, m.lengths)
    for m, s in symbols:
        out.put(*models[m].codes[s])
    return out.data()


def expand5(v):
    return (v << 3) | (v >> 2)


def expand6(v):
    return (v << 2) | (v >> 4)


def dxt1_pair(rng):
    """Colours c0 > c1 whose expanded channels are congruent mod 3, so the
    interpolated colours are exact whatever the decoder's rounding."""
    while True:
        r = [rng.randrange(32) for _ in range(2)]
        g = [rng.randrange(64) for _ in range(2)]
        b = [rng.randrange(32) for _ in range(2)]
        if (expand5(r[0]) - expand5(r[1])) % 3 or (expand6(g[0]) - expand6(g[1])) % 3 or (expand5(b[0]) - expand5(b[1])) % 3:
            continue
        c = [r[i] << 11 | g[i] << 5 | b[i] for i in range(2)]
        if c[0] > c[1]:
            return c


def dxt1_colors(c0, c1):
    def rgb(c):
        return (expand5(c >> 11), expand6((c >> 5) & 63), expand5(c & 31))
    a, b = rgb(c0), rgb(c1)
    # Linear index order: c0, 2/3 c0 + 1/3 c1, 1/3 c0 + 2/3 c1, c1.
    return [a, tuple((2 * x + y) // 3 for x, y in zip(a, b)), tuple((x + 2 * y) // 3 for x, y in zip(a, b)), b]


LINEAR_TO_DXT1 = [0, 2, 3, 1]
LINEAR_TO_ETC = [3, 2, 0, 1]


def write_dxt1(outdir, rng):
    width, height, levels = 20, 12, 2
    pairs = [dxt1_pair(rng) for _ in range(5)]
    selectors = [rng.getrandbits(32) for _ in range(7)] + [0]
    level_blocks = []
    for level in range(levels):
        bx, by = (max(1, width >> level) + 3) // 4, (max(1, height >> level) + 3) // 4
        level_blocks.append([[(rng.choice(pairs), rng.choice(selectors)) for _ in range(bx)] for _ in range(by)])
    endpoints = sorted({c0 | c1 << 16 for lv in level_blocks for row in lv for (c0, c1), _ in row})
    sels = sorted({s for lv in level_blocks for row in lv for _, s in row})
    ep_index = {e: i for i, e in enumerate(endpoints)}
    sel_index = {s: i for i, s in enumerate(sels)}

    blocks_out, pixels = b"", [None] * (width * height)
    for level, lv in enumerate(level_blocks):
        for y, row in enumerate(lv):
            for x, ((c0, c1), s) in enumerate(row):
                dxt = sum(LINEAR_TO_DXT1[(s >> (2 * p)) & 3] << (2 * p) for p in range(16))
                blocks_out += struct.pack("<HHI", c0, c1, dxt)
                if level == 0:
                    colors = dxt1_colors(c0, c1)
                    for p in range(16):
                        px, py = 4 * x + p % 4, 4 * y + p // 4
                        if px < width and py < height:
                            pixels[py * width + px] = colors[(s >> (2 * p)) & 3] + (255,)

    # Levels: reference codes per 2x2 group; code 1 = previous block's
    # endpoints, 2 = the block above's, 0 = a delta.
    level_streams = []
    for lv in level_blocks:
        by, bx = len(lv), len(lv[0])
        ex, ey = bx + (bx & 1), by + (by & 1)
        above = [0] * ex
        run = 0
        codes, after = {}, {}
        for y in range(ey):
            for x in range(ex):
                (c0, c1), s = lv[min(y, by - 1)][min(x, bx - 1)]
                e = ep_index[c0 | c1 << 16]
                if e == run:
                    code = 1
                elif e == above[x]:
                    code = 2
                else:
                    code = 0
                syms = [(1, (e - run) % len(endpoints))] if code == 0 else []
                syms.append((2, sel_index[s]))
                run = above[x] = e
                codes[x, y], after[x, y] = code, syms
        stream = []
        for y in range(ey):
            for x in range(ex):
                if y % 2 == 0 and x % 2 == 0:
                    stream.append((0, codes[x, y] | codes[x, y + 1] << 2 | codes[x + 1, y] << 4 | codes[x + 1, y + 1] << 6))
                stream += after[x, y]
        level_streams.append(stream)

    comp = []
    run = [0] * 6
    for e in endpoints:
        c0, c1 = e & 0xFFFF, e >> 16
        values = [c0 >> 11, (c0 >> 5) & 63, c0 & 31, c1 >> 11, (c1 >> 5) & 63, c1 & 31]
        for i, v in enumerate(values):
            mod = 64 if i % 3 == 1 else 32
            comp.append((1 if i % 3 == 1 else 0, (v - run[i]) % mod))
            run[i] = v
    ep_section = section(comp, [32, 64])
    sel_syms, prev = [], 0
    for s in sels:
        sel_syms += [(0, ((s ^ prev) >> (4 * j)) & 15) for j in range(8)]
        prev = s
    sel_section = section(sel_syms, [16])
    model_sizes = [256, len(endpoints), len(sels)]
    write_file(outdir, "dxt1", 0, width, height, level_streams, model_sizes, ep_section, len(endpoints), sel_section, len(sels))
    open(os.path.join(outdir, "dxt1.blocks"), "wb").write(blocks_out)
    open(os.path.join(outdir, "dxt1.rgba"), "wb").write(b"".join(bytes(p) for p in pixels))


def etc_block(first, second, two, transposed, sel):
    a, d = first, second if two else first
    diff = all(-4 <= d[c] - a[c] <= 3 for c in range(3))
    if diff:
        colors = [(a[c] << 3) | ((d[c] - a[c]) & 7) for c in range(3)]
    else:
        colors = [((a[c] >> 1) << 4) | (d[c] >> 1) for c in range(3)]
    flip = 0 if transposed else 1
    msb = lsb = 0
    for y in range(4):
        for x in range(4):
            v = LINEAR_TO_ETC[(sel >> (2 * (x + 4 * y))) & 3]
            n = 4 * y + x if transposed else 4 * x + y
            msb |= (v >> 1) << n
            lsb |= (v & 1) << n
    return bytes(colors + [a[3] << 5 | d[3] << 2 | diff << 1 | flip]) + struct.pack(">HH", msb, lsb)


def write_etc1(outdir, rng):
    width, height, levels = 12, 20, 3
    colors = [(rng.randrange(32), rng.randrange(32), rng.randrange(32), rng.randrange(8)) for _ in range(4)]
    # Second endpoints near the first ones (differential) and far (individual).
    colors += [(min(31, c[0] + 2), max(0, c[1] - 4), c[2], c[3]) for c in colors[:2]]
    colors += [(c[0] ^ 16, c[1], c[2], (c[3] + 1) % 8) for c in colors[:2]]
    sels = [rng.getrandbits(32) for _ in range(6)]
    level_blocks = []
    for level in range(levels):
        bx, by = (max(1, width >> level) + 3) // 4, (max(1, height >> level) + 3) // 4
        rows = []
        for _ in range(by):
            row = []
            for _ in range(bx):
                mode = rng.randrange(3)
                row.append((rng.choice(colors), rng.choice(colors), mode > 0, mode == 2, rng.choice(sels)))
            rows.append(row)
        level_blocks.append(rows)
    endpoints = sorted({e for lv in level_blocks for row in lv for b in row for e in (b[0], b[1] if b[2] else b[0])})
    sel_list = sorted({b[4] for lv in level_blocks for row in lv for b in row})
    ep_index = {e: i for i, e in enumerate(endpoints)}
    sel_index = {s: i for i, s in enumerate(sel_list)}
    blocks_out = b"".join(etc_block(*b) for lv in level_blocks for row in lv for b in row)

    n = len(endpoints)
    level_streams = []
    for lv in level_blocks:
        by, bx = len(lv), len(lv[0])
        ex, ey = bx + (bx & 1), by + (by & 1)
        first_above, second_above = [0] * ex, [0] * ex
        run = diag = 0
        codes, after = {}, {}
        for y in range(ey):
            for x in range(ex):
                first, second, two, transposed, s = lv[min(y, by - 1)][min(x, bx - 1)]
                f = ep_index[first]
                sc = ep_index[second] if two else f
                if f == run:
                    choice = 1
                elif f == first_above[x]:
                    choice = 2
                elif f == diag:
                    choice = 3
                else:
                    choice = 0
                high = 2 if transposed else (1 if two else 0)
                syms = [(1, (f - run) % n)] if choice == 0 else []
                syms.append((2, sel_index[s]))
                if high:
                    syms.append((1, (sc - f) % n))
                first_above[x] = f
                run = sc
                diag, second_above[x] = second_above[x], sc
                codes[x, y], after[x, y] = choice | high << 2, syms
        stream = []
        for y in range(ey):
            for x in range(ex):
                if y % 2 == 0:
                    t0, t1 = codes[x, y], codes[x, y + 1]
                    stream.append((0, (t0 & 3) | (t1 & 3) << 2 | (t0 >> 2) << 4 | (t1 >> 2) << 6))
                stream += after[x, y]
        level_streams.append(stream)

    ep_syms, prev = [], (0, 0, 0, 0)
    for e in endpoints:
        ep_syms += [(0, (e[c] - prev[c]) % 32) for c in range(4)]
        prev = e
    ep_section = section(ep_syms, [32])
    sel_syms, prev = [], 0
    for s in sel_list:
        sel_syms += [(0, ((s ^ prev) >> (4 * j)) & 15) for j in range(8)]
        prev = s
    sel_section = section(sel_syms, [16])
    write_file(outdir, "etc1", 10, width, height, level_streams, [256, n, len(sel_list)], ep_section, n, sel_section, len(sel_list))
    open(os.path.join(outdir, "etc1.blocks"), "wb").write(blocks_out)


def write_file(outdir, name, fmt, width, height, level_streams, model_sizes, ep_section, ep_count, sel_section, sel_count):
    models = [Model(size) for size in model_sizes]
    for stream in level_streams:
        for m, s in stream:
            models[m].freq[s] += 1
    tables = Bits()
    for m in models:
        m.build()
        send_model(tables, m.lengths)
    tables = tables.data()
    levels = []
    for stream in level_streams:
        bits = Bits()
        for m, s in stream:
            bits.put(*models[m].codes[s])
        levels.append(bits.data())
    header_size = 70 + 4 * len(levels)
    tables_ofs = header_size
    ep_ofs = tables_ofs + len(tables)
    sel_ofs = ep_ofs + len(ep_section)
    level_ofs = [sel_ofs + len(sel_section)]
    for lv in levels[:-1]:
        level_ofs.append(level_ofs[-1] + len(lv))
    total = level_ofs[-1] + len(levels[-1])

    def u24(v):
        return struct.pack(">I", v)[1:]
    header = b"Hx" + struct.pack(">HHIH", header_size, 0, total, 0)
    header += struct.pack(">HHBBB", width, height, len(levels), 1, fmt) + bytes(6)
    header += struct.pack(">II", 1, 0)
    for ofs, size, count in ((ep_ofs, len(ep_section), ep_count), (sel_ofs, len(sel_section), sel_count), (0, 0, 0), (0, 0, 0)):
        header += u24(ofs) + u24(size) + struct.pack(">H", count)
    header += struct.pack(">H", len(tables)) + u24(tables_ofs)
    header += b"".join(struct.pack(">I", o) for o in level_ofs)
    assert len(header) == header_size
    data = header + tables + ep_section + sel_section + b"".join(levels)
    assert len(data) == total
    open(os.path.join(outdir, name + ".crn"), "wb").write(data)


def main():
    if sys.argv[1] == "write":
        rng = random.Random(2028)
        write_dxt1(sys.argv[2], rng)
        write_etc1(sys.argv[2], rng)
    elif sys.argv[1] == "dds-pixels":
        from PIL import Image
        with Image.open(sys.argv[2]) as image:
            open(sys.argv[3], "wb").write(image.convert("RGBA").tobytes())
    else:
        sys.exit("unknown command")


if __name__ == "__main__":
    main()
