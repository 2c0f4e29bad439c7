# An independent writer of the stored font (the streamed layout),
# little-endian: a PPtr is the instance ID as "m_FileID" (int32) and 0 as
# "m_PathID" (int64); bools are one byte; arrays are a 32-bit count.
import struct


class Out:
    def __init__(self):
        self.b = bytearray()

    def align(self):
        while len(self.b) % 4:
            self.b.append(0)

    def pack(self, fmt, *values):
        self.b += struct.pack('<' + fmt, *values)

    def pptr(self, instance_id=0):
        self.pack('iq', instance_id, 0)

    def string(self, text):
        data = text.encode()
        self.pack('i', len(data))
        self.b += data
        self.align()


def font(out, name='font', line_spacing=18.0, material=0, font_size=16, texture=0, ascii_start=0, tracking=1.0,
         spacing=0, padding=1, convert_case=0, rects=(), kerning=(), pixel_scale=0.1, data=b'', ascent=14.0,
         descent=-4.0, default_style=0, names=(), fallbacks=(), rendering_mode=0, legacy_bounds=0):
    out.string(name)
    out.pack('f', line_spacing)
    out.pptr(material)
    out.pack('f', float(font_size))
    out.pptr(texture)
    out.pack('ifiii', ascii_start, tracking, spacing, padding, convert_case)
    out.pack('i', len(rects))
    for index, uv, vert, advance, flipped in rects:
        out.pack('I4f4ffB', index, *uv, *vert, advance, flipped)
        out.align()
    out.align()
    out.pack('i', len(kerning))
    for (first, second), value in kerning:
        out.pack('HHf', first, second, value)
    out.pack('f', pixel_scale)
    out.align()
    out.pack('i', len(data))
    out.b += data
    out.align()
    out.pack('ffI', ascent, descent, default_style)
    out.pack('i', len(names))
    for n in names:
        out.string(n)
    out.align()
    out.pack('i', len(fallbacks))
    for f in fallbacks:
        out.pptr(f)
    out.align()
    out.pack('iB', rendering_mode, legacy_bounds)
