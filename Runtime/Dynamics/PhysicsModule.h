#pragma once
// The physics module: what other modules reach of physics, through IPhysics.
// Holds no state of its own; main thread unless an operation says otherwise.
// Before the physics manager is loaded the manager's settings read as zero
// and false, and the box overlap finds nothing.

#include "Runtime/Core/Modules/IPhysics.h"

class PhysicsModule : public IPhysics
{
public:
    bool OverlapBoxUserCollect(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                               int layerMask, QueryTriggerInteraction triggerInteraction,
                               IUserCollect& collector) override;
    bool GetCollisionShapeForCollider(const Vorla::Component* component, ColliderShape& out) override;
    void GetColliderComponentsInChildren(const GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                         dynamic_array<Vorla::Component*>& out) override;
    void SetRigidBodyState(Rigidbody& body, const RigidBodyState& state) override;
    void GetRigidBodyState(const Rigidbody& body, RigidBodyState* out) override;
    Vector3f GetRigidBodyVelocity(const Rigidbody& body) override;
    Vector3f GetGravity() override;
    bool IsRigidBodyKinematic(const Rigidbody& body) override;
    void CapsuleColliderSetHeight(CapsuleCollider& collider, float height) override;
    ScriptingObjectPtr ConvertContactToMono(Collision* collision) override;
    int GetColliderMaterialInstanceID(Collider& collider) override;
    int GetColliderSharedMeshInstanceID(MeshCollider& collider) override;
    // Thread-safe: cooking calls are serialised.
    void* CreateNxMeshFromVorlaMesh(Mesh* mesh, bool convex, MeshColliderCookingOptions options,
                                    const Matrix4x4f& transform, TransformType transformType,
                                    float skinWidth) override;
    // Thread-safe: cooking calls are serialised.
    void BakeNxMeshStreamFromVorlaMesh(Mesh* mesh, bool convex, MeshColliderCookingOptions options,
                                       bool alternatePlatform, dynamic_array<uint8_t>& out) override;
    void GetProfilerStats(PhysicsStats& stats) override;
    void ReleaseHeightField(void* heightField) override;
    void* CreateNxHeightField(void* description) override;
    void ReleaseNxTriangleMesh(PhysicsModuleMesh* mesh) override;
    void ReleaseNxConvexMesh(PhysicsModuleMesh* mesh) override;
    // Any thread (meshes read their baked arrays on the loading thread).
    void* CreateNxMeshFromNxStream(bool convex, const void* bytes, uint64_t size) override;
    void DeleteMemoryStream(PhysicsModuleStream* stream) override;
    void AutoSyncTransforms() override;
    bool GetAutoSyncTransforms() override;
    void SetAutoSyncTransforms(bool value, bool ignored) override;

    ~PhysicsModule() = default;
};

// Create the module and register it with SetIPhysics; free it and register none.
void InitializeModule_Physics();
void CleanupModule_Physics();
// Names the module on its classes' type records and puts its internal-call
// registration and the two above into the module manager's lists.
void RegisterModule_Physics();
