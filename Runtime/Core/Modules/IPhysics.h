#pragma once
// The physics module interface, registered with SetIPhysics (ModuleInterfaces.h)
// by the physics module's initialisation; GetIPhysics answers null while none
// is registered. Every operation runs on the calling thread without locking.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

class CapsuleCollider;
class Collider;
class GameObject;
class Mesh;
class MeshCollider;
class Rigidbody;
class Collision;
struct PhysicsStats;
namespace Vorla { class Component; }
namespace physx { struct PxQueryHit; }

// Whether queries count trigger shapes (IRaycast.h).
enum QueryTriggerInteraction : int32_t;

// Opaque handles for a kit mesh and a kit stream handed across the interface.
struct PhysicsModuleMesh;
struct PhysicsModuleStream;

enum MeshColliderCookingOptions : int32_t
{
    kMeshColliderCookingNone = 0,
    kMeshColliderCookingInflateConvex = 1,
    // Optimised for simulation rather than for cooking speed.
    kMeshColliderCookingOptimizeForSimulation = 2,
    kMeshColliderCookingCleanMesh = 4,
    // Triangle meshes keep their vertices as the mesh holds them (no welding).
    kMeshColliderCookingKeepVertices = 8,
    // What a mesh cooks at load.
    kMeshColliderCookingAtLoad = 14,
};

class IPhysics
{
public:
    // Receives every shape a collecting query overlaps: its collider and the kit hit.
    class IUserCollect
    {
    public:
        virtual void Collect(Collider* collider, const physx::PxQueryHit& hit) = 0;

    protected:
        ~IUserCollect() {}
    };

    // A collider's shape in world space. Kind 0 mesh, 1 box, 2 sphere, 3 capsule;
    // size is the full world size (for a capsule along its local Y axis);
    // mesh is set only for kind 0.
    struct ColliderShape
    {
        Vorla::Component* collider = nullptr;
        int kind = 0;
        Vector3f position{0, 0, 0};
        Quaternionf rotation{0, 0, 0, 1};
        Vector3f size{0, 0, 0};
        Mesh* mesh = nullptr;
    };

    struct RigidBodyState
    {
        Vector3f position{0, 0, 0};
        Quaternionf rotation{0, 0, 0, 1};
        Vector3f velocity{0, 0, 0};
        Vector3f angularVelocity{0, 0, 0};
    };

    virtual bool OverlapBoxUserCollect(const Vector3f& center, const Vector3f& halfExtents,
                                       const Quaternionf& orientation, int layerMask,
                                       QueryTriggerInteraction triggerInteraction, IUserCollect& collector) = 0;
    // False for null, a non-collider, an unknown collider type or a mesh
    // collider without mesh.
    virtual bool GetCollisionShapeForCollider(const Vorla::Component* component, ColliderShape& out) = 0;
    // Unless includeDisabled, disabled colliders are removed; the order of the rest is not kept.
    virtual void GetColliderComponentsInChildren(const GameObject& gameObject, bool includeInactive,
                                                 bool includeDisabled,
                                                 dynamic_array<Vorla::Component*>& out) = 0;
    virtual void SetRigidBodyState(Rigidbody& body, const RigidBodyState& state) = 0;
    virtual void GetRigidBodyState(const Rigidbody& body, RigidBodyState* out) = 0;
    virtual Vector3f GetRigidBodyVelocity(const Rigidbody& body) = 0;
    virtual Vector3f GetGravity() = 0;
    virtual bool IsRigidBodyKinematic(const Rigidbody& body) = 0;
    virtual void CapsuleColliderSetHeight(CapsuleCollider& collider, float height) = 0;
    // The script "Collision" describing the other party of the receiver.
    virtual ScriptingObjectPtr ConvertContactToMono(Collision* collision) = 0;
    virtual int GetColliderMaterialInstanceID(Collider& collider) = 0;
    virtual int GetColliderSharedMeshInstanceID(MeshCollider& collider) = 0;
    // A kit triangle or convex mesh, null when the mesh cannot be cooked.
    virtual void* CreateNxMeshFromVorlaMesh(Mesh* mesh, bool convex, MeshColliderCookingOptions options,
                                            const Matrix4x4f& transform, TransformType transformType,
                                            float skinWidth) = 0;
    // The cooked stream's bytes; empty without storage on failure.
    virtual void BakeNxMeshStreamFromVorlaMesh(Mesh* mesh, bool convex, MeshColliderCookingOptions options,
                                               bool alternatePlatform, dynamic_array<uint8_t>& out) = 0;
    virtual void GetProfilerStats(PhysicsStats& stats) = 0;
    virtual void ReleaseHeightField(void* heightField) = 0;
    virtual void* CreateNxHeightField(void* description) = 0;
    virtual void ReleaseNxTriangleMesh(PhysicsModuleMesh* mesh) = 0;
    virtual void ReleaseNxConvexMesh(PhysicsModuleMesh* mesh) = 0;
    // A kit mesh from a cooked stream (the bytes are not kept); null when the
    // bytes hold no valid cooked mesh of that kind.
    virtual void* CreateNxMeshFromNxStream(bool convex, const void* bytes, uint64_t size) = 0;
    virtual void DeleteMemoryStream(PhysicsModuleStream* stream) = 0;
    virtual void AutoSyncTransforms() = 0;
    virtual bool GetAutoSyncTransforms() = 0;
    virtual void SetAutoSyncTransforms(bool value, bool ignored) = 0;

protected:
    ~IPhysics() {}
};
