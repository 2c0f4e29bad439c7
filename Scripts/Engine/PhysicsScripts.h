#pragma once
// Script side of the physics module, the assembly
// "VorlaEngine.PhysicsModule.dll": VorlaEngine.Physics with its ray-test,
// closest-hit and all-hits overloads, the hit records and their getters, the
// collider classes with BoxCollider's setters, Physics2D, "Collision" and
// "ContactPoint". The queries reach the native scene through internal calls.
// Main thread.

#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace VorlaEngineScripts
{
// 0 follows the physics manager's "m_QueriesHitTriggers", 1 never hits
// triggers, 2 always does.
enum class QueryTriggerInteraction : int32_t
{
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};

struct ColliderScript
{
    ComponentScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Collider";
};

struct BoxColliderScript
{
    ColliderScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.BoxCollider";
};

// The other collider kinds have no script members of their own: their
// native objects are wrapped as them.
struct SphereColliderScript
{
    ColliderScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.SphereCollider";
};

struct CapsuleColliderScript
{
    ColliderScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.CapsuleCollider";
};

struct MeshColliderScript
{
    ColliderScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.MeshCollider";
};

struct RigidbodyScript
{
    ComponentScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Rigidbody";
};

struct CharacterControllerScript
{
    ColliderScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.CharacterController";
};

struct Rigidbody2DScript
{
    ComponentScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Rigidbody2D";
};

struct Collider2DScript
{
    BehaviourScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Collider2D";
};

// A 3D hit, a value record laid out as the native one, so hit arrays are
// copied byte for byte.
struct RaycastHitScript
{
    Vector3Script m_Point;
    Vector3Script m_Normal;
    // The native record's unsigned face index read as a script int: -1 for
    // every shape but a triangle mesh.
    int32_t m_FaceID;
    float m_Distance;
    Vector2Script m_UV;
    ColliderScript* m_Collider;
    static constexpr const char* kScriptClassName = "VorlaEngine.RaycastHit";
};
static_assert(sizeof(RaycastHitScript) == 48);
static_assert(offsetof(RaycastHitScript, m_FaceID) == 24 && offsetof(RaycastHitScript, m_Distance) == 28);
static_assert(offsetof(RaycastHitScript, m_UV) == 32 && offsetof(RaycastHitScript, m_Collider) == 40);

// A 2D hit, a value record.
struct RaycastHit2DScript
{
    Vector2Script m_Centroid;
    Vector2Script m_Point;
    Vector2Script m_Normal;
    float m_Distance;
    float m_Fraction;
    Collider2DScript* m_Collider;
    static constexpr const char* kScriptClassName = "VorlaEngine.RaycastHit2D";
};
static_assert(offsetof(RaycastHit2DScript, m_Distance) == 24);
static_assert(offsetof(RaycastHit2DScript, m_Collider) == 32);

// One contact of a collision, a value record.
struct ContactPointScript
{
    Vector3Script m_Point;
    Vector3Script m_Normal;
    int32_t m_ThisColliderInstanceID;
    int32_t m_OtherColliderInstanceID;
    float m_Separation;
    static constexpr const char* kScriptClassName = "VorlaEngine.ContactPoint";
};
static_assert(sizeof(ContactPointScript) == 36 && offsetof(ContactPointScript, m_Separation) == 32);

// The script form of a collision. Native code delivers collisions only to
// native receivers, so nothing here creates one.
struct CollisionScript
{
    DravikObject header;
    Vector3Script m_Impulse;
    Vector3Script m_RelativeVelocity;
    RigidbodyScript* m_Rigidbody;
    ColliderScript* m_Collider;
    DravikArray* m_Contacts;
    static constexpr const char* kScriptClassName = "VorlaEngine.Collision";
};
static_assert(offsetof(CollisionScript, m_Rigidbody) == 40 && offsetof(CollisionScript, m_Contacts) == 56);

struct ControllerColliderHitScript
{
    DravikObject header;
    CharacterControllerScript* m_Controller;
    ColliderScript* m_Collider;
    Vector3Script m_Point;
    Vector3Script m_Normal;
    Vector3Script m_MoveDirection;
    float m_MoveLength;
    int32_t m_Push;
    static constexpr const char* kScriptClassName = "VorlaEngine.ControllerColliderHit";
};
static_assert(offsetof(ControllerColliderHitScript, m_Controller) == 16);

// Physics. A direction no longer than 1e-5, or with an infinite or NaN
// component, runs no query: false, or an empty array. The defaults: every layer but 2 (-5), no distance limit, triggers as
// the manager says. The all-hits array is unsorted; its colliders are script
// objects.
bool PhysicsRaycast(Vector3Script origin, Vector3Script direction, float maxDistance = std::numeric_limits<float>::infinity(), int32_t layerMask = -5,
                    QueryTriggerInteraction interaction = QueryTriggerInteraction::UseGlobal);
// The hit's collider is null after a cast that hit nothing.
bool PhysicsRaycast(Vector3Script origin, Vector3Script direction, RaycastHitScript& hit, float maxDistance = std::numeric_limits<float>::infinity(),
                    int32_t layerMask = -5, QueryTriggerInteraction interaction = QueryTriggerInteraction::UseGlobal);
DravikArray* PhysicsRaycastAll(Vector3Script origin, Vector3Script direction, float maxDistance = std::numeric_limits<float>::infinity(), int32_t layerMask = -5,
                               QueryTriggerInteraction interaction = QueryTriggerInteraction::UseGlobal);

void BoxColliderSetCenter(BoxColliderScript* self, Vector3Script value);
void BoxColliderSetSize(BoxColliderScript* self, Vector3Script value);

// The getters of a boxed hit: the value starts after the 16-byte object header.
Vector3Script RaycastHitPointBoxed(DravikObject* boxed);
Vector3Script RaycastHitNormalBoxed(DravikObject* boxed);
float RaycastHitDistanceBoxed(DravikObject* boxed);
ColliderScript* RaycastHitColliderBoxed(DravikObject* boxed);
Vector2Script RaycastHit2DPointBoxed(DravikObject* boxed);
Vector2Script RaycastHit2DNormalBoxed(DravikObject* boxed);
float RaycastHit2DDistanceBoxed(DravikObject* boxed);
Collider2DScript* RaycastHit2DColliderBoxed(DravikObject* boxed);

// The records with reference fields have no native form: both directions
// raise System.Runtime.InteropServices.MarshalDirectiveException naming the
// field; clean-up does nothing. Called only from managed code.
struct RaycastHitNative;
struct RaycastHit2DNative;
struct CollisionNative;
struct ControllerColliderHitNative;
[[noreturn]] void MarshalToNative(const RaycastHitScript& value, RaycastHitNative& native);
[[noreturn]] void MarshalFromNative(const RaycastHitNative& native, RaycastHitScript& value);
void MarshalCleanup(RaycastHitNative& native);
[[noreturn]] void MarshalToNative(const RaycastHit2DScript& value, RaycastHit2DNative& native);
[[noreturn]] void MarshalFromNative(const RaycastHit2DNative& native, RaycastHit2DScript& value);
void MarshalCleanup(RaycastHit2DNative& native);
[[noreturn]] void MarshalToNative(const CollisionScript& value, CollisionNative& native);
[[noreturn]] void MarshalFromNative(const CollisionNative& native, CollisionScript& value);
void MarshalCleanup(CollisionNative& native);
[[noreturn]] void MarshalToNative(const ControllerColliderHitScript& value, ControllerColliderHitNative& native);
[[noreturn]] void MarshalFromNative(const ControllerColliderHitNative& native, ControllerColliderHitScript& value);
void MarshalCleanup(ControllerColliderHitNative& native);

// The classes of "VorlaEngine.PhysicsModule.dll".
std::span<const DravikClassDefinition> GetPhysicsScriptClasses();
} // namespace VorlaEngineScripts
