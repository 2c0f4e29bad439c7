# An independent writer of the animator's stored form (the streamed layout, no
# type tree), little-endian: a PPtr is the instance ID as "m_FileID" (int32)
# and 0 as "m_PathID" (int64). Version 3 by default; version 2 puts the
# "m_AnimatePhysics" toggle (when given) after the two root-motion toggles and
# has no update mode.
import struct
import sys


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


def animator(out, game_object, enabled=1, avatar=0, controller=0, culling=0, update=0, apply_root_motion=0,
             linear_velocity_blending=0, has_hierarchy=1, allow_constant=1, version=3, animate_physics=None):
    out.pptr(game_object)
    out.pack('B', enabled)
    out.align()
    out.pptr(avatar)
    out.pptr(controller)
    out.pack('i', culling)
    if version >= 3:
        out.pack('i', update)
    out.pack('BB', apply_root_motion, linear_velocity_blending)
    if version < 3 and animate_physics is not None:
        out.pack('B', animate_physics)
    out.align()
    out.pack('BB', has_hierarchy, allow_constant)
    out.align()


if __name__ == '__main__':
    out = Out()
    eval(sys.argv[1])
    sys.stdout.buffer.write(bytes(out.b))
