# An independent writer of the stored canvas forms (the streamed layout),
# little-endian: a PPtr is the instance ID as "m_FileID" (int32) and 0 as
# "m_PathID" (int64); bools are one byte.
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


def behaviour(out, game_object, enabled=1):
    out.pptr(game_object)
    out.pack('B', enabled)
    out.align()


def canvas(out, game_object, enabled=1, render_mode=2, camera=0, plane_distance=100.0, pixel_perfect=0,
           receives_events=1, override_sorting=0, override_pixel_perfect=0, bucket_size=0.0, channels=0,
           sorting_layer_id=0, sorting_order=0, target_display=0):
    behaviour(out, game_object, enabled)
    out.pack('i', render_mode)
    out.pptr(camera)
    out.pack('f', plane_distance)
    out.pack('4B', pixel_perfect, receives_events, override_sorting, override_pixel_perfect)
    out.pack('fi', bucket_size, channels)
    out.align()
    out.pack('ihb', sorting_layer_id, sorting_order, target_display)


def canvas_group(out, game_object, enabled=1, alpha=1.0, interactable=1, blocks_raycasts=1, ignore_parent_groups=0):
    behaviour(out, game_object, enabled)
    out.pack('f3B', alpha, interactable, blocks_raycasts, ignore_parent_groups)
    out.align()
