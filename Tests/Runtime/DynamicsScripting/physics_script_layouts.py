"""Layouts of the physics script records as a C compiler lays them out:
one line per record, "<name> <size> <field>=<offset> ...", references as
pointers."""
import ctypes as c


class Vector2(c.Structure):
    _fields_ = [("x", c.c_float), ("y", c.c_float)]


class Vector3(c.Structure):
    _fields_ = [("x", c.c_float), ("y", c.c_float), ("z", c.c_float)]


class RaycastHit(c.Structure):
    _fields_ = [("m_Point", Vector3), ("m_Normal", Vector3), ("m_FaceID", c.c_uint32), ("m_Distance", c.c_float),
                ("m_UV", Vector2), ("m_Collider", c.c_void_p)]


class RaycastHit2D(c.Structure):
    _fields_ = [("m_Centroid", Vector2), ("m_Point", Vector2), ("m_Normal", Vector2), ("m_Distance", c.c_float),
                ("m_Fraction", c.c_float), ("m_Collider", c.c_void_p)]


class ContactPoint(c.Structure):
    _fields_ = [("m_Point", Vector3), ("m_Normal", Vector3), ("m_ThisColliderInstanceID", c.c_int32),
                ("m_OtherColliderInstanceID", c.c_int32), ("m_Separation", c.c_float)]


for record in (RaycastHit, RaycastHit2D, ContactPoint):
    fields = " ".join("%s=%d" % (name, getattr(record, name).offset) for name, _ in record._fields_)
    print(record.__name__, c.sizeof(record), fields)
