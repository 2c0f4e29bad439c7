# An independent writer of the stored renderer forms (the streamed layout, no
# type tree), little-endian: a PPtr is the instance ID as "m_FileID" (int32)
# and 0 as "m_PathID" (int64); an array is an int32 count then its elements.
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


def renderer(out, game_object, enabled=1, cast=1, receive=1, occludee=1, motion=1, light_probes=1,
             reflection_probes=1, lightmap=0xFFFF, lightmap_dynamic=0xFFFF, tiling=(1, 1, 0, 0),
             tiling_dynamic=(1, 1, 0, 0), materials=(0,), static_batch=(0, 0), static_root=0, probe_anchor=0,
             volume_override=0, sorting_layer_id=0, sorting_layer=0, sorting_order=0):
    out.pptr(game_object)
    out.pack('7B', enabled, cast, receive, occludee, motion, light_probes, reflection_probes)
    out.align()
    out.pack('HH', lightmap, lightmap_dynamic)
    out.pack('4f', *tiling)
    out.pack('4f', *tiling_dynamic)
    out.pack('i', len(materials))
    for m in materials:
        out.pptr(m)
    out.align()
    out.pack('HH', *static_batch)
    out.pptr(static_root)
    out.pptr(probe_anchor)
    out.pptr(volume_override)
    out.align()
    out.pack('ihh', sorting_layer_id, sorting_layer, sorting_order)
    out.align()


def mesh_renderer(out, game_object, additional_streams=0, **fields):
    renderer(out, game_object, **fields)
    out.pptr(additional_streams)


def mesh_filter(out, game_object, mesh=0):
    out.pptr(game_object)
    out.pptr(mesh)
