/*
 * Offers physics raycasts, box collider setters and raycast hit values to scripts and to C++
 * callers, and describes the physics classes to the runtime. The raycast overloads fill in missing
 * arguments and narrow down to three engine calls: is anything hit, what is the closest hit, and
 * what are all the hits. Hit getters read fields of the hit struct and call no engine code.
 * Conversions of hit and collision records to and from native form raise a marshalling exception.
 * The tables near the end bind all this to script names and signatures.
 */
#include "Scripts/Engine/PhysicsScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

namespace VorlaEngineScripts
{
namespace
{
using QTI = QueryTriggerInteraction;
// An infinite distance stands for a ray without end and is what overloads lacking a max distance
// pass on.
constexpr float kNoLimit = std::numeric_limits<float>::infinity();
// As a 32-bit mask, -5 is 0xFFFFFFFB: every bit is set except bit 2. A call that gives no mask
// therefore leaves layer 2 out, whereas a mask of -1 would include it.
constexpr int32_t kDefaultLayers = -5;

// ---- the three ends of the overload families ----

bool InternalCallRaycastTest(Vector3Script& origin, Vector3Script& direction, float maxDistance, int32_t layerMask, QTI interaction)
{
    // The string names the engine function with its full parameter list, and the adjacent literals
    // join into one. It says Vector3 by reference, so the vectors go as addresses. Name, list and
    // arguments have to be kept in step by hand.
    return VORLA_INTERNAL_CALL(bool,
                               "VorlaEngine.Physics::INTERNAL_CALL_Internal_RaycastTest(VorlaEngine.Vector3&,VorlaEngine.Vector3&,"
                               "System.Single,System.Int32,VorlaEngine.QueryTriggerInteraction)",
                               &origin, &direction, maxDistance, layerMask, interaction);
}

// Here hit is an output: the engine gets its address and writes the closest hit into the caller's
// struct, while the bool reports whether there was one.
bool InternalCallRaycast(Vector3Script& origin, Vector3Script& direction, RaycastHitScript& hit, float maxDistance, int32_t layerMask,
                         QTI interaction)
{
    return VORLA_INTERNAL_CALL(bool,
                               "VorlaEngine.Physics::INTERNAL_CALL_Internal_Raycast(VorlaEngine.Vector3&,VorlaEngine.Vector3&,"
                               "VorlaEngine.RaycastHit&,System.Single,System.Int32,VorlaEngine.QueryTriggerInteraction)",
                               &origin, &direction, &hit, maxDistance, layerMask, interaction);
}

// The hits come back as a managed array of RaycastHit structs, not as references to separate hit
// objects.
DravikArray* InternalCallRaycastAll(Vector3Script& origin, Vector3Script& direction, float maxDistance, int32_t layerMask, QTI interaction)
{
    return VORLA_INTERNAL_CALL(DravikArray*,
                               "VorlaEngine.Physics::INTERNAL_CALL_RaycastAll(VorlaEngine.Vector3&,VorlaEngine.Vector3&,"
                               "System.Single,System.Int32,VorlaEngine.QueryTriggerInteraction)",
                               &origin, &direction, maxDistance, layerMask, interaction);
}

// Takes the vectors by value and passes references to these copies on, so the engine call works on
// locals and cannot alter the caller's origin or direction.
bool InternalRaycastTest(Vector3Script origin, Vector3Script direction, float maxDistance, int32_t layerMask, QTI interaction)
{
    return InternalCallRaycastTest(origin, direction, maxDistance, layerMask, interaction);
}

// Only hit stays a reference through this step, because a copy would swallow the result.
bool InternalRaycast(Vector3Script origin, Vector3Script direction, RaycastHitScript& hit, float maxDistance, int32_t layerMask,
                     QTI interaction)
{
    return InternalCallRaycast(origin, direction, hit, maxDistance, layerMask, interaction);
}

// The overloads are named by their parameters: O origin, D direction, R ray,
// M max distance, L layer mask, Q trigger interaction; Test answers whether
// anything is hit, Hit fills the closest hit, All gives every hit.

// ---- Physics.Raycast (origin, direction, ...) ----

bool TestOD(Vector3Script o, Vector3Script d) { return InternalRaycastTest(o, d, kNoLimit, kDefaultLayers, QTI::UseGlobal); }
// Whatever an overload lacks is filled with kNoLimit, kDefaultLayers and UseGlobal. The first
// number after the direction is always the distance, so a mask can be given only together with a
// distance: passing 256 alone means a ray 256 units long, not layer 8.
bool TestODM(Vector3Script o, Vector3Script d, float m) { return InternalRaycastTest(o, d, m, kDefaultLayers, QTI::UseGlobal); }
// The overloads have separate C++ names because the method table takes their addresses, and the
// address of an overloaded name would be ambiguous there.
bool TestODML(Vector3Script o, Vector3Script d, float m, int32_t l) { return InternalRaycastTest(o, d, m, l, QTI::UseGlobal); }
bool TestODMLQ(Vector3Script o, Vector3Script d, float m, int32_t l, QTI q) { return InternalRaycastTest(o, d, m, l, q); }
// The Hit forms put the output before the distance, matching the parameter order of the script
// signatures in the table.
bool HitOD(Vector3Script o, Vector3Script d, RaycastHitScript& h) { return InternalRaycast(o, d, h, kNoLimit, kDefaultLayers, QTI::UseGlobal); }
bool HitODM(Vector3Script o, Vector3Script d, RaycastHitScript& h, float m) { return InternalRaycast(o, d, h, m, kDefaultLayers, QTI::UseGlobal); }
bool HitODML(Vector3Script o, Vector3Script d, RaycastHitScript& h, float m, int32_t l) { return InternalRaycast(o, d, h, m, l, QTI::UseGlobal); }
bool HitODMLQ(Vector3Script o, Vector3Script d, RaycastHitScript& h, float m, int32_t l, QTI q) { return InternalRaycast(o, d, h, m, l, q); }

// ---- Physics.Raycast (ray, ...) ----

bool TestR(RayScript r) { return TestODMLQ(r.m_Origin, r.m_Direction, kNoLimit, kDefaultLayers, QTI::UseGlobal); }
// A ray is split into origin and direction and handed to the full overload. For example, TestRM(r,
// 10) becomes TestODMLQ(origin, direction, 10, -5, UseGlobal), which goes through
// InternalRaycastTest to the engine. The direction is passed on as the ray holds it, with no
// normalising here.
bool TestRM(RayScript r, float m) { return TestODMLQ(r.m_Origin, r.m_Direction, m, kDefaultLayers, QTI::UseGlobal); }
bool TestRML(RayScript r, float m, int32_t l) { return TestODMLQ(r.m_Origin, r.m_Direction, m, l, QTI::UseGlobal); }
bool TestRMLQ(RayScript r, float m, int32_t l, QTI q) { return TestODMLQ(r.m_Origin, r.m_Direction, m, l, q); }
// Works like the Test forms for rays, but ends in HitODMLQ, with the caller's hit passed by
// reference all the way down.
bool HitR(RayScript r, RaycastHitScript& h) { return HitODMLQ(r.m_Origin, r.m_Direction, h, kNoLimit, kDefaultLayers, QTI::UseGlobal); }
bool HitRM(RayScript r, RaycastHitScript& h, float m) { return HitODMLQ(r.m_Origin, r.m_Direction, h, m, kDefaultLayers, QTI::UseGlobal); }
bool HitRML(RayScript r, RaycastHitScript& h, float m, int32_t l) { return HitODMLQ(r.m_Origin, r.m_Direction, h, m, l, QTI::UseGlobal); }
bool HitRMLQ(RayScript r, RaycastHitScript& h, float m, int32_t l, QTI q) { return HitODMLQ(r.m_Origin, r.m_Direction, h, m, l, q); }

// ---- Physics.RaycastAll ----

DravikArray* AllODMLQ(Vector3Script o, Vector3Script d, float m, int32_t l, QTI q) { return InternalCallRaycastAll(o, d, m, l, q); }
// This family has no private step in between: AllODMLQ already holds copies of the vectors and can
// give references to them straight to the engine call.
DravikArray* AllODML(Vector3Script o, Vector3Script d, float m, int32_t l) { return AllODMLQ(o, d, m, l, QTI::UseGlobal); }
DravikArray* AllODM(Vector3Script o, Vector3Script d, float m) { return AllODMLQ(o, d, m, kDefaultLayers, QTI::UseGlobal); }
DravikArray* AllOD(Vector3Script o, Vector3Script d) { return AllODMLQ(o, d, kNoLimit, kDefaultLayers, QTI::UseGlobal); }
DravikArray* AllRMLQ(RayScript r, float m, int32_t l, QTI q) { return AllODMLQ(r.m_Origin, r.m_Direction, m, l, q); }
// The shorter ray forms go through AllRMLQ, so the ray is taken apart in one place only.
DravikArray* AllRML(RayScript r, float m, int32_t l) { return AllRMLQ(r, m, l, QTI::UseGlobal); }
DravikArray* AllRM(RayScript r, float m) { return AllRMLQ(r, m, kDefaultLayers, QTI::UseGlobal); }
DravikArray* AllR(RayScript r) { return AllRMLQ(r, kNoLimit, kDefaultLayers, QTI::UseGlobal); }

// ---- BoxCollider ----

void BoxColliderInternalSetCenter(BoxColliderScript* self, Vector3Script& value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.BoxCollider::INTERNAL_set_center(VorlaEngine.Vector3&)", self, &value);
}

// Expects a reference to a vector that lives for the length of the call. The public setter
// provides that by passing its own by-value parameter.
void BoxColliderInternalSetSize(BoxColliderScript* self, Vector3Script& value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.BoxCollider::INTERNAL_set_size(VorlaEngine.Vector3&)", self, &value);
}

// ---- hit getters ----

Vector3Script HitPoint(RaycastHitScript* self) { return self->m_Point; }
// For a struct's methods, self points at the first field of the value and not at an object header.
// A boxed hit has to go through Unboxed before it reaches these getters.
Vector3Script HitNormal(RaycastHitScript* self) { return self->m_Normal; }
float HitDistance(RaycastHitScript* self) { return self->m_Distance; }
ColliderScript* HitCollider(RaycastHitScript* self) { return self->m_Collider; }
Vector2Script Hit2DPoint(RaycastHit2DScript* self) { return self->m_Point; }
Vector2Script Hit2DNormal(RaycastHit2DScript* self) { return self->m_Normal; }
float Hit2DDistance(RaycastHit2DScript* self) { return self->m_Distance; }
Collider2DScript* Hit2DCollider(RaycastHit2DScript* self) { return self->m_Collider; }

// Steps over the object header to the value stored behind it: with a header of 16 bytes, the first
// field of T is at byte 16 of the box. The box's type is not checked, so it must really hold a T,
// and a null box would give a bad non-null pointer.
template<class T>
T* Unboxed(DravikObject* boxed)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(boxed) + sizeof(DravikObject));
}

// ---- Physics2D ----

struct Physics2DStatics
{
    DravikObject* m_LastDisabledRigidbody2D;
};

// Gives the static field an empty list of Rigidbody2D, so code that runs after this constructor
// finds a list there and not null.
void Physics2DStaticConstructor()
{
    DravikClass* physics2D = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Physics2D", nullptr));
    static_cast<Physics2DStatics*>(dravik_class_get_static_data(physics2D))->m_LastDisabledRigidbody2D =
        dravik_list_new(ScriptClassOf<Rigidbody2DScript>(), 0);
}

// ---- interop stubs ----

[[noreturn]] void RaiseReferenceFieldMarshalling(const char* message)
{
    // The exception type is looked up by name in the core library. The function is marked
    // noreturn, so the raise must not come back; control running off the end would be undefined
    // behaviour.
    dravik_raise_exception(
        dravik_exception_from_name_msg(dravik_get_corlib(), "System.Runtime.InteropServices", "MarshalDirectiveException", message));
}

constexpr const char* kHitMarshalling =
    "Cannot marshal field 'm_Collider' of type 'RaycastHit': Reference type field marshaling is not supported.";
constexpr const char* kHit2DMarshalling =
    "Cannot marshal field 'm_Collider' of type 'RaycastHit2D': Reference type field marshaling is not supported.";
// Collision has three reference fields, and the message names m_Rigidbody because it comes first
// in the layout. For ControllerColliderHit below, that is m_Controller.
constexpr const char* kCollisionMarshalling =
    "Cannot marshal field 'm_Rigidbody' of type 'Collision': Reference type field marshaling is not supported.";
constexpr const char* kControllerHitMarshalling =
    "Cannot marshal field 'm_Controller' of type 'ControllerColliderHit': Reference type field marshaling is not supported.";

// ---- tables ----

constexpr const char* kV3 = "VorlaEngine.Vector3";
// HideBySig makes hiding go by name and signature instead of by name alone, the usual marking for
// methods such as Raycast that share one name across many parameter lists.
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic | kDravikMethodHideBySig;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodHideBySig;
// SpecialName marks the get_ and set_ methods as accessors, following the .NET convention for
// property methods.
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPrivate = kDravikMethodPrivate | kDravikMethodHideBySig;

// These macros are pasted between string literals to build parameter lists: OD, a comma and HIT
// join into two Vector3 followed by RaycastHit by reference. They are undefined right after the
// table, since names this short could clash with later code.
#define OD "VorlaEngine.Vector3,VorlaEngine.Vector3"
#define HIT "VorlaEngine.RaycastHit&"
#define QTI_T "VorlaEngine.QueryTriggerInteraction"
// Sixteen rows are called Raycast and eight RaycastAll, and within a name only the parameter
// string tells them apart. A row whose string does not fit its thunk would read its arguments
// wrongly. The private steps are listed too, so each level of the call chain exists as a script
// method.
const DravikMethodDefinition kPhysicsMethods[] = {
    {"Raycast", "System.Boolean", OD, kPublicStatic, DravikThunkFor<&TestOD>},
    {"Raycast", "System.Boolean", OD ",System.Single", kPublicStatic, DravikThunkFor<&TestODM>},
    {"Raycast", "System.Boolean", OD ",System.Single,System.Int32", kPublicStatic, DravikThunkFor<&TestODML>},
    {"Raycast", "System.Boolean", OD ",System.Single,System.Int32," QTI_T, kPublicStatic, DravikThunkFor<&TestODMLQ>},
    {"Raycast", "System.Boolean", OD "," HIT, kPublicStatic, DravikThunkFor<&HitOD>},
    {"Raycast", "System.Boolean", OD "," HIT ",System.Single", kPublicStatic, DravikThunkFor<&HitODM>},
    {"Raycast", "System.Boolean", OD "," HIT ",System.Single,System.Int32", kPublicStatic, DravikThunkFor<&HitODML>},
    {"Raycast", "System.Boolean", OD "," HIT ",System.Single,System.Int32," QTI_T, kPublicStatic, DravikThunkFor<&HitODMLQ>},
    {"Raycast", "System.Boolean", "VorlaEngine.Ray", kPublicStatic, DravikThunkFor<&TestR>},
    {"Raycast", "System.Boolean", "VorlaEngine.Ray,System.Single", kPublicStatic, DravikThunkFor<&TestRM>},
    {"Raycast", "System.Boolean", "VorlaEngine.Ray,System.Single,System.Int32", kPublicStatic, DravikThunkFor<&TestRML>},
    {"Raycast", "System.Boolean", "VorlaEngine.Ray,System.Single,System.Int32," QTI_T, kPublicStatic, DravikThunkFor<&TestRMLQ>},
    {"Raycast", "System.Boolean", "VorlaEngine.Ray," HIT, kPublicStatic, DravikThunkFor<&HitR>},
    {"Raycast", "System.Boolean", "VorlaEngine.Ray," HIT ",System.Single", kPublicStatic, DravikThunkFor<&HitRM>},
    {"Raycast", "System.Boolean", "VorlaEngine.Ray," HIT ",System.Single,System.Int32", kPublicStatic, DravikThunkFor<&HitRML>},
    {"Raycast", "System.Boolean", "VorlaEngine.Ray," HIT ",System.Single,System.Int32," QTI_T, kPublicStatic, DravikThunkFor<&HitRMLQ>},
    {"RaycastAll", "VorlaEngine.RaycastHit[]", "VorlaEngine.Ray", kPublicStatic, DravikThunkFor<&AllR>},
    {"RaycastAll", "VorlaEngine.RaycastHit[]", "VorlaEngine.Ray,System.Single", kPublicStatic, DravikThunkFor<&AllRM>},
    {"RaycastAll", "VorlaEngine.RaycastHit[]", "VorlaEngine.Ray,System.Single,System.Int32", kPublicStatic, DravikThunkFor<&AllRML>},
    {"RaycastAll", "VorlaEngine.RaycastHit[]", "VorlaEngine.Ray,System.Single,System.Int32," QTI_T, kPublicStatic, DravikThunkFor<&AllRMLQ>},
    {"RaycastAll", "VorlaEngine.RaycastHit[]", OD, kPublicStatic, DravikThunkFor<&AllOD>},
    {"RaycastAll", "VorlaEngine.RaycastHit[]", OD ",System.Single", kPublicStatic, DravikThunkFor<&AllODM>},
    {"RaycastAll", "VorlaEngine.RaycastHit[]", OD ",System.Single,System.Int32", kPublicStatic, DravikThunkFor<&AllODML>},
    {"RaycastAll", "VorlaEngine.RaycastHit[]", OD ",System.Single,System.Int32," QTI_T, kPublicStatic, DravikThunkFor<&AllODMLQ>},
    {"Internal_RaycastTest", "System.Boolean", OD ",System.Single,System.Int32," QTI_T, kPrivateStatic, DravikThunkFor<&InternalRaycastTest>},
    {"Internal_Raycast", "System.Boolean", OD "," HIT ",System.Single,System.Int32," QTI_T, kPrivateStatic,
     DravikThunkFor<&InternalRaycast>},
    {"INTERNAL_CALL_Internal_RaycastTest", "System.Boolean", "VorlaEngine.Vector3&,VorlaEngine.Vector3&,System.Single,System.Int32," QTI_T,
     kPrivateStatic, DravikThunkFor<&InternalCallRaycastTest>},
    {"INTERNAL_CALL_Internal_Raycast", "System.Boolean",
     "VorlaEngine.Vector3&,VorlaEngine.Vector3&," HIT ",System.Single,System.Int32," QTI_T, kPrivateStatic,
     DravikThunkFor<&InternalCallRaycast>},
    {"INTERNAL_CALL_RaycastAll", "VorlaEngine.RaycastHit[]", "VorlaEngine.Vector3&,VorlaEngine.Vector3&,System.Single,System.Int32," QTI_T,
     kPrivateStatic, DravikThunkFor<&InternalCallRaycastAll>},
};
#undef OD
#undef HIT
#undef QTI_T

// Scripts pass these numbers and the thunks receive them as the C++ enum of the same name, so both
// sides have to keep the same numbering.
const DravikFieldDefinition kQueryTriggerInteractionFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.QueryTriggerInteraction", "UseGlobal", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.QueryTriggerInteraction", "Ignore", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.QueryTriggerInteraction", "Collide", 2),
};

// The two public setters are the functions the header offers to C++ code, defined further down
// outside the unnamed namespace. The INTERNAL_ rows take the vector by reference, the public ones
// by value.
const DravikMethodDefinition kBoxColliderMethods[] = {
    {"set_center", "System.Void", kV3, kAccessor, DravikInstanceThunkFor<&BoxColliderSetCenter>},
    {"set_size", "System.Void", kV3, kAccessor, DravikInstanceThunkFor<&BoxColliderSetSize>},
    {"INTERNAL_set_center", "System.Void", "VorlaEngine.Vector3&", kPrivate, DravikInstanceThunkFor<&BoxColliderInternalSetCenter>},
    {"INTERNAL_set_size", "System.Void", "VorlaEngine.Vector3&", kPrivate, DravikInstanceThunkFor<&BoxColliderInternalSetSize>},
};

// Offsets count from the start of the value, with no object header included. The face ID and UV
// are described as fields although no getter row exposes them.
const DravikFieldDefinition kHitFields[] = {
    {"m_Point", kV3, offsetof(RaycastHitScript, m_Point), kDravikFieldPrivate},
    {"m_Normal", kV3, offsetof(RaycastHitScript, m_Normal), kDravikFieldPrivate},
    {"m_FaceID", "System.Int32", offsetof(RaycastHitScript, m_FaceID), kDravikFieldPrivate},
    {"m_Distance", "System.Single", offsetof(RaycastHitScript, m_Distance), kDravikFieldPrivate},
    {"m_UV", "VorlaEngine.Vector2", offsetof(RaycastHitScript, m_UV), kDravikFieldPrivate},
    {"m_Collider", "VorlaEngine.Collider", offsetof(RaycastHitScript, m_Collider), kDravikFieldPrivate},
};
const DravikMethodDefinition kHitMethods[] = {
    {"get_point", kV3, "", kAccessor, DravikInstanceThunkFor<&HitPoint>},
    {"get_normal", kV3, "", kAccessor, DravikInstanceThunkFor<&HitNormal>},
    {"get_distance", "System.Single", "", kAccessor, DravikInstanceThunkFor<&HitDistance>},
    {"get_collider", "VorlaEngine.Collider", "", kAccessor, DravikInstanceThunkFor<&HitCollider>},
};
// The 2D hit has its own layout with two-component vectors and a centroid and fraction besides the
// distance, so the 3D getters cannot be used on it.
const DravikFieldDefinition kHit2DFields[] = {
    {"m_Centroid", "VorlaEngine.Vector2", offsetof(RaycastHit2DScript, m_Centroid), kDravikFieldPrivate},
    {"m_Point", "VorlaEngine.Vector2", offsetof(RaycastHit2DScript, m_Point), kDravikFieldPrivate},
    {"m_Normal", "VorlaEngine.Vector2", offsetof(RaycastHit2DScript, m_Normal), kDravikFieldPrivate},
    {"m_Distance", "System.Single", offsetof(RaycastHit2DScript, m_Distance), kDravikFieldPrivate},
    {"m_Fraction", "System.Single", offsetof(RaycastHit2DScript, m_Fraction), kDravikFieldPrivate},
    {"m_Collider", "VorlaEngine.Collider2D", offsetof(RaycastHit2DScript, m_Collider), kDravikFieldPrivate},
};
const DravikMethodDefinition kHit2DMethods[] = {
    {"get_point", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&Hit2DPoint>},
    {"get_normal", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&Hit2DNormal>},
    {"get_distance", "System.Single", "", kAccessor, DravikInstanceThunkFor<&Hit2DDistance>},
    {"get_collider", "VorlaEngine.Collider2D", "", kAccessor, DravikInstanceThunkFor<&Hit2DCollider>},
};

// A contact stores its two colliders as instance IDs rather than as references, which leaves this
// struct without any reference field.
const DravikFieldDefinition kContactPointFields[] = {
    {"m_Point", kV3, offsetof(ContactPointScript, m_Point), kDravikFieldFamily},
    {"m_Normal", kV3, offsetof(ContactPointScript, m_Normal), kDravikFieldFamily},
    {"m_ThisColliderInstanceID", "System.Int32", offsetof(ContactPointScript, m_ThisColliderInstanceID), kDravikFieldFamily},
    {"m_OtherColliderInstanceID", "System.Int32", offsetof(ContactPointScript, m_OtherColliderInstanceID), kDravikFieldFamily},
    {"m_Separation", "System.Single", offsetof(ContactPointScript, m_Separation), kDravikFieldFamily},
};
// The contacts are a managed array held by reference, so the collision object itself keeps the
// same size whatever their number.
const DravikFieldDefinition kCollisionFields[] = {
    {"m_Impulse", kV3, offsetof(CollisionScript, m_Impulse), kDravikFieldFamily},
    {"m_RelativeVelocity", kV3, offsetof(CollisionScript, m_RelativeVelocity), kDravikFieldFamily},
    {"m_Rigidbody", "VorlaEngine.Rigidbody", offsetof(CollisionScript, m_Rigidbody), kDravikFieldFamily},
    {"m_Collider", "VorlaEngine.Collider", offsetof(CollisionScript, m_Collider), kDravikFieldFamily},
    {"m_Contacts", "VorlaEngine.ContactPoint[]", offsetof(CollisionScript, m_Contacts), kDravikFieldFamily},
};
const DravikFieldDefinition kControllerHitFields[] = {
    {"m_Controller", "VorlaEngine.CharacterController", offsetof(ControllerColliderHitScript, m_Controller), kDravikFieldFamily},
    {"m_Collider", "VorlaEngine.Collider", offsetof(ControllerColliderHitScript, m_Collider), kDravikFieldFamily},
    {"m_Point", kV3, offsetof(ControllerColliderHitScript, m_Point), kDravikFieldFamily},
    {"m_Normal", kV3, offsetof(ControllerColliderHitScript, m_Normal), kDravikFieldFamily},
    {"m_MoveDirection", kV3, offsetof(ControllerColliderHitScript, m_MoveDirection), kDravikFieldFamily},
    {"m_MoveLength", "System.Single", offsetof(ControllerColliderHitScript, m_MoveLength), kDravikFieldFamily},
    {"m_Push", "System.Int32", offsetof(ControllerColliderHitScript, m_Push), kDravikFieldFamily},
};

// This offset is measured within Physics2DStatics, the block of static storage that the class
// table reserves for Physics2D.
const DravikFieldDefinition kPhysics2DFields[] = {
    {"m_LastDisabledRigidbody2D", "System.Collections.Generic.List`1<VorlaEngine.Rigidbody2D>",
     offsetof(Physics2DStatics, m_LastDisabledRigidbody2D), kDravikFieldPrivate | kDravikFieldStatic},
};
// Registered under the reserved name .cctor, which is how .NET metadata marks the type
// initialiser.
const DravikMethodDefinition kPhysics2DMethods[] = {
    {".cctor", "System.Void", "", kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodSpecialName,
     DravikThunkFor<&Physics2DStaticConstructor>},
};

// Value types are given sequential layout because their fields sit at the fixed offsets of the C++
// structs. The enum needs no such flag and uses kSealed.
constexpr uint32_t kValue = kDravikClassPublic | kDravikClassSequentialLayout | kDravikClassSealed;
constexpr uint32_t kSealed = kDravikClassPublic | kDravikClassSealed;
// Each entry ties a script class to its parent, flags, C++ size and tables. Several collider
// classes have neither fields nor methods here and serve as types for casts and references.
// Physics and Physics2D hold no instance data, so their size is the bare object header, and
// Physics2D's last value reserves the static block its constructor writes to.
const DravikClassDefinition kClasses[] = {
    {"VorlaEngine", "QueryTriggerInteraction", "System.Enum", kSealed, 0, kQueryTriggerInteractionFields, {}, {}, {}, nullptr, 0,
     "System.Int32"},
    {"VorlaEngine", "Collider", "VorlaEngine.Component", kDravikClassPublic, sizeof(ColliderScript)},
    {"VorlaEngine", "BoxCollider", "VorlaEngine.Collider", kSealed, sizeof(BoxColliderScript), {}, kBoxColliderMethods},
    {"VorlaEngine", "SphereCollider", "VorlaEngine.Collider", kSealed, sizeof(SphereColliderScript)},
    {"VorlaEngine", "CapsuleCollider", "VorlaEngine.Collider", kSealed, sizeof(CapsuleColliderScript)},
    {"VorlaEngine", "MeshCollider", "VorlaEngine.Collider", kSealed, sizeof(MeshColliderScript)},
    {"VorlaEngine", "CharacterController", "VorlaEngine.Collider", kSealed, sizeof(CharacterControllerScript)},
    {"VorlaEngine", "Rigidbody", "VorlaEngine.Component", kSealed, sizeof(RigidbodyScript)},
    {"VorlaEngine", "Collider2D", "VorlaEngine.Behaviour", kDravikClassPublic, sizeof(Collider2DScript)},
    {"VorlaEngine", "Rigidbody2D", "VorlaEngine.Component", kSealed, sizeof(Rigidbody2DScript)},
    {"VorlaEngine", "RaycastHit", "System.ValueType", kValue, sizeof(RaycastHitScript), kHitFields, kHitMethods},
    {"VorlaEngine", "RaycastHit2D", "System.ValueType", kValue, sizeof(RaycastHit2DScript), kHit2DFields, kHit2DMethods},
    {"VorlaEngine", "ContactPoint", "System.ValueType", kValue, sizeof(ContactPointScript), kContactPointFields},
    {"VorlaEngine", "Collision", nullptr, kDravikClassPublic | kDravikClassSequentialLayout, sizeof(CollisionScript), kCollisionFields},
    {"VorlaEngine", "ControllerColliderHit", nullptr, kDravikClassPublic | kDravikClassSequentialLayout,
     sizeof(ControllerColliderHitScript), kControllerHitFields},
    {"VorlaEngine", "Physics", nullptr, kSealed, sizeof(DravikObject), {}, kPhysicsMethods},
    {"VorlaEngine", "Physics2D", nullptr, kSealed, sizeof(DravikObject), kPhysics2DFields, kPhysics2DMethods, {}, {}, nullptr,
     sizeof(Physics2DStatics)},
};
} // namespace

// C++ callers enter at the same full overload that the script method uses, so both get the same
// result for the same arguments.
bool PhysicsRaycast(Vector3Script origin, Vector3Script direction, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction)
{
    return TestODMLQ(origin, direction, maxDistance, layerMask, interaction);
}

// Chosen over the overload above by the hit argument, which receives the closest hit.
bool PhysicsRaycast(Vector3Script origin, Vector3Script direction, RaycastHitScript& hit, float maxDistance, int32_t layerMask,
                    QueryTriggerInteraction interaction)
{
    return HitODMLQ(origin, direction, hit, maxDistance, layerMask, interaction);
}

// Returns the engine's managed array as it is, with no sorting or filtering on the way.
DravikArray* PhysicsRaycastAll(Vector3Script origin, Vector3Script direction, float maxDistance, int32_t layerMask,
                               QueryTriggerInteraction interaction)
{
    return AllODMLQ(origin, direction, maxDistance, layerMask, interaction);
}

// The parameter is already a copy, so its address can go to the engine while the caller's vector
// stays untouched.
void BoxColliderSetCenter(BoxColliderScript* self, Vector3Script value)
{
    BoxColliderInternalSetCenter(self, value);
}

void BoxColliderSetSize(BoxColliderScript* self, Vector3Script value)
{
    BoxColliderInternalSetSize(self, value);
}

// These eight functions serve callers that hold a hit as a boxed object, such as an element taken
// out of an untyped collection. They read the field in place inside the box and do not copy the
// whole struct. The caller must pick the 3D or 2D form that matches the box, as Unboxed does not
// check.
Vector3Script RaycastHitPointBoxed(DravikObject* boxed) { return HitPoint(Unboxed<RaycastHitScript>(boxed)); }
Vector3Script RaycastHitNormalBoxed(DravikObject* boxed) { return HitNormal(Unboxed<RaycastHitScript>(boxed)); }
float RaycastHitDistanceBoxed(DravikObject* boxed) { return HitDistance(Unboxed<RaycastHitScript>(boxed)); }
ColliderScript* RaycastHitColliderBoxed(DravikObject* boxed) { return HitCollider(Unboxed<RaycastHitScript>(boxed)); }
Vector2Script RaycastHit2DPointBoxed(DravikObject* boxed) { return Hit2DPoint(Unboxed<RaycastHit2DScript>(boxed)); }
Vector2Script RaycastHit2DNormalBoxed(DravikObject* boxed) { return Hit2DNormal(Unboxed<RaycastHit2DScript>(boxed)); }
float RaycastHit2DDistanceBoxed(DravikObject* boxed) { return Hit2DDistance(Unboxed<RaycastHit2DScript>(boxed)); }
Collider2DScript* RaycastHit2DColliderBoxed(DravikObject* boxed) { return Hit2DCollider(Unboxed<RaycastHit2DScript>(boxed)); }

// Both directions raise before either argument is touched, because the struct holds a managed
// collider reference that has no native form. The functions still exist so that each record has
// the full set of convert and clean-up steps.
void MarshalToNative(const RaycastHitScript&, RaycastHitNative&) { RaiseReferenceFieldMarshalling(kHitMarshalling); }
void MarshalFromNative(const RaycastHitNative&, RaycastHitScript&) { RaiseReferenceFieldMarshalling(kHitMarshalling); }
// Nothing is ever converted, so the native record owns no memory and there is nothing to release.
// The same holds for the other empty clean-up functions.
void MarshalCleanup(RaycastHitNative&) {}
void MarshalToNative(const RaycastHit2DScript&, RaycastHit2DNative&) { RaiseReferenceFieldMarshalling(kHit2DMarshalling); }
void MarshalFromNative(const RaycastHit2DNative&, RaycastHit2DScript&) { RaiseReferenceFieldMarshalling(kHit2DMarshalling); }
void MarshalCleanup(RaycastHit2DNative&) {}
// Raises for m_Rigidbody even when that reference is null: the field's type decides, not its
// value.
void MarshalToNative(const CollisionScript&, CollisionNative&) { RaiseReferenceFieldMarshalling(kCollisionMarshalling); }
void MarshalFromNative(const CollisionNative&, CollisionScript&) { RaiseReferenceFieldMarshalling(kCollisionMarshalling); }
void MarshalCleanup(CollisionNative&) {}
void MarshalToNative(const ControllerColliderHitScript&, ControllerColliderHitNative&)
{
    RaiseReferenceFieldMarshalling(kControllerHitMarshalling);
}
// The native record is left unread and the script object keeps the values it had before the call.
void MarshalFromNative(const ControllerColliderHitNative&, ControllerColliderHitScript&)
{
    RaiseReferenceFieldMarshalling(kControllerHitMarshalling);
}
void MarshalCleanup(ControllerColliderHitNative&) {}

// Hands out a view of the constant class table. It has static storage, so the span stays valid and
// nothing is allocated.
std::span<const DravikClassDefinition> GetPhysicsScriptClasses()
{
    return kClasses;
}
} // namespace VorlaEngineScripts
