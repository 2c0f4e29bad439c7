"""Layouts of the physics script records as a C compiler lays them out:
one line per record, "<name> <size> <field>=<offset>:<script type> ...",
references as pointers."""
import ctypes as c


class Vector2(c.Structure):
    _fields_ = [("x", c.c_float), ("y", c.c_float)]


class Vector3(c.Structure):
    _fields_ = [("x", c.c_float), ("y", c.c_float), ("z", c.c_float)]


# Script object references, named after the class they refer to.
class Collider(c.c_void_p):
    pass


class Collider2D(c.c_void_p):
    pass


class RaycastHit(c.Structure):
    _fields_ = [("m_Point", Vector3), ("m_Normal", Vector3), ("m_FaceID", c.c_int32), ("m_Distance", c.c_float),
                ("m_UV", Vector2), ("m_Collider", Collider)]


class RaycastHit2D(c.Structure):
    _fields_ = [("m_Centroid", Vector2), ("m_Point", Vector2), ("m_Normal", Vector2), ("m_Distance", c.c_float),
                ("m_Fraction", c.c_float), ("m_Collider", Collider2D)]


class ContactPoint(c.Structure):
    _fields_ = [("m_Point", Vector3), ("m_Normal", Vector3), ("m_ThisColliderInstanceID", c.c_int32),
                ("m_OtherColliderInstanceID", c.c_int32), ("m_Separation", c.c_float)]


PRIMITIVES = {c.c_int32: "System.Int32", c.c_uint32: "System.UInt32", c.c_float: "System.Single"}


def script_type(ctype):
    return PRIMITIVES.get(ctype, "VorlaEngine." + ctype.__name__)


for record in (RaycastHit, RaycastHit2D, ContactPoint):
    fields = " ".join("%s=%d:%s" % (name, getattr(record, name).offset, script_type(ctype)) for name, ctype in record._fields_)
    print(record.__name__, c.sizeof(record), fields)
