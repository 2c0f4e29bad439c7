# An independent writer of the stored physics manager (version 7, the
# streamed layout without a type tree), little-endian: a PPtr is "m_FileID"
# (int32) and "m_PathID" (int64); an array is an int32 count then its
# elements; bools are single bytes.
import struct


class Out:
    def __init__(self):
        self.b = bytearray()

    def align(self):
        while len(self.b) % 4:
            self.b.append(0)

    def pack(self, fmt, *values):
        self.b += struct.pack('<' + fmt, *values)


def physics_manager(out, gravity=(0.0, -9.81, 0.0), default_material=0, bounce=2.0, sleep=0.005,
                    contact_offset=0.01, iterations=6, velocity_iterations=1, hit_backfaces=0,
                    hit_triggers=1, adaptive_force=0, cloth_distance=0.0, cloth_stiffness=0.0,
                    contacts_generation=1, layer_matrix=(0xFFFFFFFF,) * 32, auto_simulation=1,
                    auto_sync=1, cloth_toggle=0, contact_pairs=0, broadphase=0,
                    bounds=((0.0, 0.0, 0.0), (250.0, 250.0, 250.0)), subdivisions=8):
    out.pack('3f', *gravity)
    out.pack('iq', default_material, 0)
    out.pack('3f', bounce, sleep, contact_offset)
    out.pack('2i', iterations, velocity_iterations)
    out.pack('3B', hit_backfaces, hit_triggers, adaptive_force)
    out.align()
    out.pack('2f', cloth_distance, cloth_stiffness)
    out.pack('i', contacts_generation)
    out.align()
    out.pack('i', len(layer_matrix))
    for row in layer_matrix:
        out.pack('I', row)
    out.align()
    out.pack('3B', auto_simulation, auto_sync, cloth_toggle)
    out.align()
    out.pack('2i', contact_pairs, broadphase)
    out.pack('3f', *bounds[0])
    out.pack('3f', *bounds[1])
    out.pack('i', subdivisions)
