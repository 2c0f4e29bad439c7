/*
 * Carries calls that arrive through the IPhysics interface over to colliders, rigid bodies, the
 * physics manager and the PhysX SDK. Registration only queues callbacks; the module manager's
 * initialize callback then creates the one module object and publishes it with SetIPhysics, and
 * the cleanup callback withdraws it before freeing it. Most methods forward straight to the object
 * they are given. The ones with work of their own turn a collider into a plain shape description,
 * filter a collider search, build the script objects for a collision, and load or release cooked
 * meshes, whose create and release calls must be paired by mesh kind.
 */
#include "Runtime/Dynamics/PhysicsModule.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/Collision.h"
#include "Runtime/Dynamics/CollisionMeshCooking.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsClassRegistration.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ScriptBindings/PhysicsBindings.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace
{
// The single instance, owned here: InitializeModule_Physics allocates it and CleanupModule_Physics
// frees it. Other code reaches it through GetIPhysics.
PhysicsModule* gPhysicsModule = nullptr;

// The script "Collision" and "ContactPoint" records, fields in their fixed order.
struct CollisionScriptLayout
{
    uint8_t header[kScriptingObjectHeaderSize];
    Vector3f impulse;
    Vector3f relativeVelocity;
    ScriptingObjectPtr rigidbody;
    ScriptingObjectPtr collider;
    ScriptingArrayPtr contacts;
};
// ConvertContactToMono writes through this struct straight into the script object's memory, so a
// shifted field would corrupt it without any error. The numbers add up as a 16-byte header plus
// two 12-byte vectors, giving 40, then two 8-byte references, giving 56. A change to the script
// class has to be mirrored here.
static_assert(offsetof(CollisionScriptLayout, rigidbody) == 40 && offsetof(CollisionScriptLayout, contacts) == 56);

struct ContactPointScriptLayout
{
    Vector3f point;
    Vector3f normal;
    int32_t thisColliderInstanceID;
    int32_t otherColliderInstanceID;
    float separation;
};
// Also the element stride of the contact array: 12 + 12 + 4 + 4 + 4 = 36 bytes with no padding, so
// element 2 begins 72 bytes after element 0.
static_assert(sizeof(ContactPointScriptLayout) == 36);

// Null when the component has no game object or the object has no Transform, so callers choose
// their own fallback.
Transform* TransformOf(const Vorla::Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

// Falls back to the identity rotation (x, y, z, w = 0, 0, 0, 1) when there is no Transform.
Quaternionf WorldRotation(const Vorla::Component& component)
{
    Transform* transform = TransformOf(component);
    return transform != nullptr ? transform->GetRotation() : Quaternionf(0, 0, 0, 1);
}
} // namespace

bool PhysicsModule::OverlapBoxUserCollect(const Vector3f& center, const Vector3f& halfExtents,
                                          const Quaternionf& orientation, int layerMask,
                                          QueryTriggerInteraction triggerInteraction, IUserCollect& collector)
{
    // Meshes and flares may ask before the global managers are loaded.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return false;
    // The collector receives the results. The returned bool does not tell whether shapes were
    // found, because the query's filter hands each hit over and keeps none.
    return manager->GetPhysicsQuery().OverlapBoxUserCollect(center, halfExtents, orientation, layerMask,
                                                            triggerInteraction, collector);
}

// Tries the collider types in turn and fills the description in world space. Each path that
// returns false does so before the first write to `out`, so a failed call leaves the caller's
// value as it was. The kind is 0 for a mesh, 1 for a box, 2 for a sphere and 3 for a capsule, and
// only kind 0 carries a mesh pointer.
bool PhysicsModule::GetCollisionShapeForCollider(const Vorla::Component* component, ColliderShape& out)
{
    if (component == nullptr || !component->Is<Collider>())
        return false;
    // The description stores a non-const collider pointer, hence the cast; nothing in this method
    // modifies the collider.
    Vorla::Component* collider = const_cast<Vorla::Component*>(component);
    if (MeshCollider* meshCollider = dynamic_pptr_cast<MeshCollider>(collider))
    {
        // The collider refers to its mesh by instance ID, and PPtr resolves that to an object. The
        // check below rejects both an ID that resolves to nothing and one that resolves to
        // something other than a Mesh.
        Mesh* mesh = PPtr<Mesh>(meshCollider->GetSharedMesh());
        if (mesh == nullptr || !mesh->Is<Mesh>())
            return false;
        Transform* transform = TransformOf(*meshCollider);
        out.kind = 0;
        out.position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
        out.rotation = WorldRotation(*meshCollider);
        if (transform != nullptr)
        {
            // Only the diagonal of the world scale matrix is kept, as one factor per axis. For a
            // mesh, `size` is therefore a scale to apply to the vertices, not a measured extent as
            // it is for the other kinds.
            const Matrix3x3f scale = transform->GetWorldScale();
            out.size = Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
        }
        else
            out.size = Vector3f(1, 1, 1);
        out.mesh = mesh;
    }
    else if (BoxCollider* box = dynamic_pptr_cast<BoxCollider>(collider))
    {
        out.kind = 1;
        out.position = box->GetGlobalCenter();
        out.rotation = WorldRotation(*box);
        // The collider reports half extents and the description wants full edge lengths: half
        // extents of (0.5, 1, 2) give a size of (1, 2, 4).
        out.size = box->GetGlobalExtents(Vector3f(1, 1, 1)) * 2.0f;
        out.mesh = nullptr;
    }
    else if (SphereCollider* sphere = dynamic_pptr_cast<SphereCollider>(collider))
    {
        Transform* transform = TransformOf(*sphere);
        const Vector3f lossy = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
        // A sphere stays a sphere under uneven scale by taking the largest axis, and the absolute
        // values make mirrored scales work. Radius 0.5 with scale (1, -3, 2) gives largest = 3 and
        // a diameter of 2 * 0.5 * 3 = 3.
        const float largest = std::max({std::fabs(lossy.x), std::fabs(lossy.y), std::fabs(lossy.z)});
        const float d = 2.0f * std::fabs(sphere->GetRadius()) * largest;
        out.kind = 2;
        out.position = sphere->GetGlobalCenter();
        out.rotation = WorldRotation(*sphere);
        out.size = Vector3f(d, d, d);
        out.mesh = nullptr;
    }
    else if (CapsuleCollider* capsule = dynamic_pptr_cast<CapsuleCollider>(collider))
    {
        const Vector2f extents = capsule->GetGlobalExtents(Vector3f(1, 1, 1));
        const float r = extents.x, h = extents.y;
        // The shape's local Y axis is the capsule's axis.
        Quaternionf rotation = WorldRotation(*capsule);
        // Direction 0 is X, 1 is Y and 2 is Z; Y needs no extra turn. The turn is multiplied on
        // the right so that it applies in the collider's local space, before the world rotation.
        // With direction 0 and no world rotation, the shape's Y axis ends up along world X.
        if (capsule->GetDirection() == 2)
            rotation = rotation * FromToQuaternion(Vector3f(0, 1, 0), Vector3f(0, 0, 1));
        else if (capsule->GetDirection() == 0)
            rotation = rotation * FromToQuaternion(Vector3f(0, 1, 0), Vector3f(1, 0, 0));
        out.kind = 3;
        out.position = capsule->GetGlobalCenter();
        out.rotation = rotation;
        // Here h is the length of the straight part alone, so the two round caps add 2r to the
        // height. With r = 0.5 and h = 1 the size is (1, 2, 1).
        out.size = Vector3f(2.0f * r, h + 2.0f * r, 2.0f * r);
        out.mesh = nullptr;
    }
    else
        return false;
    out.collider = collider;
    return true;
}

void PhysicsModule::GetColliderComponentsInChildren(const GameObject& gameObject, bool includeInactive,
                                                    bool includeDisabled, dynamic_array<Vorla::Component*>& out)
{
    // The search covers inactive objects only on request. Disabled colliders on active objects are
    // a separate matter, settled by the loop below.
    GetComponentsInChildren(const_cast<GameObject&>(gameObject), includeInactive, TypeOf<Collider>(), out);
    if (includeDisabled)
        return;
    // Removes disabled colliders by moving the last element into the gap, which avoids shifting
    // the rest but does not keep the order. From [A disabled, B, C] the result is [C, B]. The
    // index stays put after a removal because the element moved in has not been checked yet.
    for (size_t i = 0; i < out.size();)
    {
        if (out[i]->GetEnabled())
        {
            ++i;
            continue;
        }
        out[i] = out.back();
        out.pop_back();
    }
}

// Writes the same four values that GetRigidBodyState reads, so a state taken from one body can be
// put back later or given to another.
void PhysicsModule::SetRigidBodyState(Rigidbody& body, const RigidBodyState& state)
{
    body.SetPosition(state.position);
    body.SetRotation(state.rotation);
    body.SetVelocity(state.velocity);
    body.SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetRigidBodyState(const Rigidbody& body, RigidBodyState* out)
{
    out->position = body.GetPosition();
    out->rotation = body.GetRotation();
    out->velocity = body.GetVelocity();
    out->angularVelocity = body.GetAngularVelocity();
}

Vector3f PhysicsModule::GetRigidBodyVelocity(const Rigidbody& body)
{
    return body.GetVelocity();
}

Vector3f PhysicsModule::GetGravity()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr ? manager->GetGravity() : Vector3f(0, 0, 0);
}

bool PhysicsModule::IsRigidBodyKinematic(const Rigidbody& body)
{
    return body.GetIsKinematic();
}

void PhysicsModule::CapsuleColliderSetHeight(CapsuleCollider& collider, float height)
{
    collider.SetHeight(height);
}

// Builds the script-side collision from the receiver's point of view. The native record is stored
// once for the pair, and `flipped` tells that the receiver is its second party, in which case the
// sides and directions are swapped. Returns null without a collision or before the script classes
// are known.
ScriptingObjectPtr PhysicsModule::ConvertContactToMono(Collision* collision)
{
    const PhysicsScriptingClasses* classes = GetPhysicsScriptingClassesPtr();
    if (collision == nullptr || classes == nullptr || classes->collision == nullptr || classes->contactPoint == nullptr)
        return nullptr;
    // The script object describes the receiver's other party.
    const bool flipped = collision->flipped != 0;
    Rigidbody* body = flipped ? collision->body0 : collision->body1;
    Collider* other = flipped ? collision->collider0 : collision->collider1;

    // A collision with no contacts still gets an array, of length 0, so the script field is not
    // null.
    const uint32_t count = uint32_t(collision->contacts.size());
    ScriptingArrayPtr contacts = scripting_array_new(classes->contactPoint, sizeof(ContactPointScriptLayout), count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const ContactPoint& point = collision->contacts[i];
        ContactPointScriptLayout out;
        out.point = point.point;
        // The normal has to point the same way relative to whichever party receives it: (0, 1, 0)
        // becomes (0, -1, 0) for the flipped side. The two colliders below trade places for the
        // same reason, while the separation is the same from both sides.
        out.normal = flipped ? -point.normal : point.normal;
        Collider* thisCollider = flipped ? point.otherCollider : point.thisCollider;
        Collider* otherCollider = flipped ? point.thisCollider : point.otherCollider;
        // Script code receives instance IDs rather than references here, with 0 standing for a
        // missing collider.
        out.thisColliderInstanceID = thisCollider != nullptr ? thisCollider->GetInstanceID() : 0;
        out.otherColliderInstanceID = otherCollider != nullptr ? otherCollider->GetInstanceID() : 0;
        out.separation = point.separation;
        memcpy(scripting_array_element_ptr(contacts, i, sizeof(out)), &out, sizeof(out));
    }

    ScriptingObjectPtr object = scripting_object_new(classes->collision);
    CollisionScriptLayout* fields = reinterpret_cast<CollisionScriptLayout*>(object);
    fields->impulse = collision->impulse;
    // The sign is opposite to that of the normals: the unflipped receiver gets the negated value.
    // A stored (0, -5, 0) reaches it as (0, 5, 0) and reaches the flipped receiver unchanged.
    fields->relativeVelocity = flipped ? collision->relativeVelocity : -collision->relativeVelocity;
    fields->rigidbody = body != nullptr ? Scripting::ScriptingWrapperFor(body) : nullptr;
    fields->collider = other != nullptr ? Scripting::ScriptingWrapperFor(other) : nullptr;
    fields->contacts = contacts;
    return object;
}

int PhysicsModule::GetColliderMaterialInstanceID(Collider& collider)
{
    return collider.GetMaterial();
}

int PhysicsModule::GetColliderSharedMeshInstanceID(MeshCollider& collider)
{
    return collider.GetSharedMesh();
}

void* PhysicsModule::CreateNxMeshFromVorlaMesh(Mesh* mesh, bool convex, MeshColliderCookingOptions options,
                                               const Matrix4x4f& transform, TransformType transformType,
                                               float skinWidth)
{
    return CreatePxMeshFromVorlaMesh(mesh, convex, options, transform, transformType, skinWidth);
}

void PhysicsModule::BakeNxMeshStreamFromVorlaMesh(Mesh* mesh, bool convex, MeshColliderCookingOptions options,
                                                  bool alternatePlatform, dynamic_array<uint8_t>& out)
{
    BakePxMeshStreamFromVorlaMesh(mesh, convex, options, alternatePlatform, out);
}

void PhysicsModule::GetProfilerStats(PhysicsStats&)
{
}

void PhysicsModule::ReleaseHeightField(void*)
{
}

void* PhysicsModule::CreateNxHeightField(void*)
{
    return nullptr;
}

// The handle is cast back without a type check, so it must be a triangle mesh. Convex meshes go to
// ReleaseNxConvexMesh.
void PhysicsModule::ReleaseNxTriangleMesh(PhysicsModuleMesh* mesh)
{
    if (mesh != nullptr)
        reinterpret_cast<physx::PxTriangleMesh*>(mesh)->release();
}

void PhysicsModule::ReleaseNxConvexMesh(PhysicsModuleMesh* mesh)
{
    if (mesh != nullptr)
        reinterpret_cast<physx::PxConvexMesh*>(mesh)->release();
}

// Recreates a cooked mesh from its bytes. `convex` must match the way the data was cooked, and the
// caller must remember it, since the untyped result has to go to the matching release method. Null
// without an SDK, without bytes or for an oversized block.
void* PhysicsModule::CreateNxMeshFromNxStream(bool convex, const void* bytes, uint64_t size)
{
    // Streams are 32-bit; a larger block cannot hold one.
    if (gPhysicsSDK == nullptr || bytes == nullptr || size > UINT32_MAX)
        return nullptr;
    // The narrowing is exact only because of the check above; a size of 4294967312 would otherwise
    // wrap to 16.
    MemoryStream stream(kMemPhysics, bytes, uint32_t(size));
    if (convex)
        return gPhysicsSDK->createConvexMesh(stream);
    return gPhysicsSDK->createTriangleMesh(stream);
}

void PhysicsModule::DeleteMemoryStream(PhysicsModuleStream* stream)
{
    if (stream != nullptr)
    {
        MemoryStream* owned = reinterpret_cast<MemoryStream*>(stream);
        VORLA_DELETE(owned, kMemPhysics);
    }
}

void PhysicsModule::AutoSyncTransforms()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->AutoSyncTransforms();
}

bool PhysicsModule::GetAutoSyncTransforms()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->GetAutoSyncTransforms();
}

void PhysicsModule::SetAutoSyncTransforms(bool value, bool)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->SetAutoSyncTransforms(value);
}

void InitializeModule_Physics()
{
    // A repeated call keeps the instance that is already published, so pointers obtained from
    // GetIPhysics stay valid.
    if (gPhysicsModule != nullptr)
        return;
    gPhysicsModule = VORLA_NEW(PhysicsModule, kMemPhysics)();
    SetIPhysics(gPhysicsModule);
}

void CleanupModule_Physics()
{
    // Withdraws the interface before the object is freed, so GetIPhysics does not hand out a
    // dangling pointer. If another implementation has been set meanwhile, it is left in place.
    if (GetIPhysics() == gPhysicsModule)
        SetIPhysics(nullptr);
    VORLA_DELETE(gPhysicsModule, kMemPhysics);
}

// Creates nothing itself; the module comes into being when the manager runs its initialize
// callbacks.
void RegisterModule_Physics()
{
    SetPhysicsClassesModuleName();
    ModuleManager* manager = ModuleManager::Get();
    manager->GetRegisterInternalCallsCallbacks().Register(&RegisterModuleICalls_Physics);
    manager->GetInitializeModuleCallbacks().Register(&InitializeModule_Physics);
    manager->GetCleanupModuleCallbacks().Register(&CleanupModule_Physics);
}
