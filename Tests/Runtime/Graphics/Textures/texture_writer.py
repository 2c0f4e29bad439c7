# An independent writer of the stored texture forms (the streamed layout, no
# type tree) for the texture tests. Little-endian throughout; strings and
# byte arrays are a 32-bit count, the bytes, then padding to 4 bytes.
import struct


class Out:
    def __init__(self):
        self.b = bytearray()

    def align(self):
        while len(self.b) % 4:
            self.b.append(0)

    def i32(self, v):
        self.b += struct.pack('<i', v)

    def u32(self, v):
        self.b += struct.pack('<I', v)

    def f32(self, v):
        self.b += struct.pack('<f', v)

    def boolean(self, v):
        self.b += struct.pack('<?', v)

    def string(self, text):
        data = text.encode()
        self.i32(len(data))
        self.b += data
        self.align()

    def typeless(self, data):
        self.i32(len(data))
        self.b += bytes(data)
        self.align()


def base(out, name, fallback=4, downscale=False):
    out.string(name)
    out.i32(fallback)
    out.boolean(downscale)
    out.align()


def settings(out, filter_mode=1, aniso=1, bias=0.0, wraps=(0, 0, 0)):
    out.i32(filter_mode)
    out.i32(aniso)
    out.f32(bias)
    for w in wraps:
        out.i32(w)


def stream(out, offset=0, size=0, path=''):
    out.u32(offset)
    out.u32(size)
    out.string(path)


def texture2d(name, width, height, image_size, fmt, mips, readable, images, data, dimension=2, wraps=(0, 0, 0),
              usage=0, color_space=1, side=(0, 0, '')):
    out = Out()
    base(out, name)
    for v in (width, height, image_size, fmt, mips):
        out.i32(v)
    out.boolean(readable)
    out.align()
    out.i32(images)
    out.i32(dimension)
    settings(out, wraps=wraps)
    out.i32(usage)
    out.i32(color_space)
    out.typeless(data)
    stream(out, *side)
    return bytes(out.b)


def cubemap(name, width, image_size, fmt, mips, data, sources=6):
    out = Out()
    out.b += texture2d(name, width, width, image_size, fmt, mips, True, 6, data)
    out.i32(sources)
    for _ in range(sources):
        out.i32(0)
        out.i32(0)
        out.i32(0)
    out.align()
    return bytes(out.b)


def cubemap_array(name, width, count, fmt, mips, data_size, readable, data, side=(0, 0, '')):
    out = Out()
    base(out, name)
    for v in (width, count, fmt, mips):
        out.i32(v)
    out.u32(data_size)
    settings(out)
    out.i32(0)
    out.boolean(readable)
    out.align()
    out.typeless(data)
    stream(out, *side)
    return bytes(out.b)


def texture2d_array(name, width, height, depth, fmt, mips, data_size, readable, data, side=(0, 0, '')):
    out = Out()
    base(out, name)
    for v in (width, height, depth, fmt, mips):
        out.i32(v)
    out.u32(data_size)
    settings(out)
    out.i32(0)
    out.boolean(readable)
    out.align()
    out.typeless(data)
    stream(out, *side)
    return bytes(out.b)


def texture3d(name, width, height, depth, fmt, mips, data_size, readable, data, side=(0, 0, '')):
    out = Out()
    base(out, name)
    for v in (width, height, depth, fmt, mips):
        out.i32(v)
    out.align()
    out.u32(data_size)
    settings(out)
    out.boolean(readable)
    out.align()
    out.typeless(data)
    stream(out, *side)
    return bytes(out.b)


def render_texture(name, width, height, anti_aliasing, depth_format, color_format, mip_map, generate_mips, srgb,
                   dynamic_scale, bind_ms, dimension, volume_depth, filter_mode=1, wraps=(1, 1, 1)):
    # dynamic_scale None leaves "m_UseDynamicScale" out, as older data does.
    out = Out()
    base(out, name)
    for v in (width, height, anti_aliasing, depth_format, color_format):
        out.i32(v)
    for flag in (mip_map, generate_mips, srgb, dynamic_scale, bind_ms):
        if flag is not None:
            out.boolean(flag)
    out.align()
    settings(out, filter_mode=filter_mode, wraps=wraps)
    out.i32(dimension)
    out.i32(volume_depth)
    return bytes(out.b)
