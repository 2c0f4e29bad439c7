#pragma once
// The base of collider components: owns one kit shape and decides which kit
// actor carries it (a static actor of its own, or the actor of the nearest
// active rigid body on its object or an ancestor). Keeps the shape's pose,
// layer, trigger state, material, continuous-detection bits and contact
// report flags in step with the component. Main thread only; the ignored set
// is read by the filter shader on kit workers during a step and only changed
// between steps.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/sorted_vector.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

class PhysicMaterial;
class Rigidbody;
class Transform;
class Matrix4x4f;
struct MessageData;

namespace physx
{
class PxShape;
class PxRigidActor;
class PxGeometry;
class PxMaterial;
} // namespace physx

class Collider : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(Collider, Vorla::Component)
    VORLA_DECLARE_SERIALIZE_OBJECT(Collider)
public:
    // At most this many shapes exist in the kit at once.
    static constexpr uint32_t kMaxShapeCount = 0x3FFFF;

    static void InitializeClass();
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(DeactivateOperation operation) override;
    bool HasEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    // Virtual operations added after the component's, in slot order.
    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    virtual bool GetIsTrigger() const { return m_IsTrigger; }
    // The body whose actor carries the shape, or null.
    virtual Rigidbody* GetRigidbody() const;
    // World bounds (centre, extent); without a shape the transform's position
    // and extent 0.
    virtual AABB GetBounds();
    // Makes the shape, removing an existing one first; `ignore` is a body not
    // to attach to (one being removed).
    virtual void Create(const Rigidbody* ignore) = 0;
    virtual void Cleanup();
    virtual void ReCreate();
    virtual void CreatePhysXObjIfNeeded();
    virtual void ParentingChanged();
    virtual void ScaleChanged() {}
    virtual void PoseChanged(bool /*massChanged*/) {}
    virtual void GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const;
    virtual void FetchPoseFromTransform();

    void SetMaterial(PPtr<PhysicMaterial> material);
    int32_t GetMaterial() const { return m_Material.GetInstanceID(); }

    // Rewrite word 2 of the simulation filter data; called by the body.
    void SetCCDMode(int mode);
    void SetDisableCollision(bool disable);
    void SetupLayer();

    // Changes only this collider's set; callers wanting a symmetric rule call
    // it on both colliders.
    void IgnoreCollision(Collider* other, bool ignore);
    bool ShouldIgnoreCollision(Collider* other) const;
    const sorted_vector<Collider*>& GetIgnoredColliders() const { return m_IgnoredColliders; }

    void RecreateCollider(const Rigidbody* ignore);
    void CreateWithoutIgnoreAttach();
    void RigidbodyMassDistributionChanged();
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignore) const;

    // Null while the collider has no shape.
    physx::PxShape* GetShape() const { return m_Shape; }
    physx::PxRigidActor* GetActor() const;
    float GetContactOffset() const { return m_ContactOffset; }
    bool IsRegisteredForTransformChanges() const { return m_TransformInterest; }

    // The collider a shape's filter words 1 (low) and 3 (high) name.
    static Collider* WordsToPointer(uint32_t low, uint32_t high)
    {
        return reinterpret_cast<Collider*>((uint64_t(high) << 32) | low);
    }
    // Contact-report pair flags for a supported-message mask: 0x21C, 0x214 or 0.
    static uint32_t ContactPairFlagsForMessages(uint32_t supportedMessages);
    // Whether a supported-message mask holds "OnTriggerStay".
    static bool HandlesTriggerStay(uint32_t supportedMessages);

protected:
    void FinalizeCreate(const physx::PxGeometry& geometry, const Rigidbody* ignore);
    void CreateShapeInternal(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int collisionDetectionMode,
                             bool disableCollision);
    // False (and an error with the hierarchy path) when the pose is not finite.
    bool GetRelativePositionAndRotation(const Transform& bodyTransform, Matrix4x4f& out) const;
    void GetPositionAndRotationUtility(const Transform& transform, const Vector3f& center, Matrix4x4f& out) const;
    void FetchPoseFromTransformUtility(const Vector3f& center);
    bool HasActiveGameObject() const;
    void SetTransformChangeInterest(bool interested);

    // Stored as "PPtr<PhysicMaterial>"; no material class is built, so it
    // resolves to nothing and every shape takes the kit's first material.
    PPtr<Object> m_Material;
    physx::PxShape* m_Shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    sorted_vector<Collider*> m_IgnoredColliders;
    // Colliders whose ignored sets name this one, so that a collider going
    // away leaves no stale address behind even when only the other side
    // asked to ignore it.
    sorted_vector<Collider*> m_IgnoredBy;
    float m_ContactOffset = 0.0f;
    bool m_TransformInterest = false;

private:
    physx::PxMaterial* ResolveKitMaterial() const;
    // Shape flags from step 3 of the creation: trigger or simulation bits.
    void ApplyShapeFlags();
    static void OnLayersChanged(void* receiver, int messageID, MessageData& data);
    static void OnForceRecreateCollider(void* receiver, int messageID, MessageData& data);
};

void RegisterClass_Collider();

// The shape's local pose from m, waking a non-kinematic body's actor in a scene.
void SetShapeLocalPoseAndWakeUpActor(physx::PxShape& shape, physx::PxRigidActor& actor, const Matrix4x4f& m);
// World bounds of a shape's geometry at its actor's pose, inflation 1.
AABB getShapeWorldBounds(const physx::PxShape& shape);
