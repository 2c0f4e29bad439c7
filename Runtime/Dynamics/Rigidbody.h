#pragma once
// The component that makes a game object a simulated body. Owns one dynamic
// kit actor; the colliders of its object and of descendants without a nearer
// body put their shapes on it. Keeps the actor's mass properties, damping,
// gravity, kinematic state, continuous detection, freeze constraints and
// interpolation in step with the stored settings, moves poses between the
// transform and the actor, applies forces and takes an animator's root
// motion. Main thread, except ReadPose (interpolation jobs, read only).

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class Rigidbody;
class MeshCollider;
class RootMotionData;
struct MessageData;

namespace physx
{
class PxRigidDynamic;
class PxRigidActor;
class PxTransform;
} // namespace physx

// One per interpolated body, listed by the physics manager.
struct RigidbodyInterpolationInfo
{
    ListNode<RigidbodyInterpolationInfo> node{this};
    Vector3f position{0.0f, 0.0f, 0.0f};
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Rigidbody* body = nullptr;
    // 1: do not interpolate until the next pose is stored.
    int32_t disabled = 1;
};

enum RigidbodyConstraints
{
    kFreezeNone = 0,
    kFreezePositionX = 0x2,
    kFreezePositionY = 0x4,
    kFreezePositionZ = 0x8,
    kFreezeRotationX = 0x10,
    kFreezeRotationY = 0x20,
    kFreezeRotationZ = 0x40,
    kFreezePosition = 0xE,
    kFreezeRotation = 0x70,
};

enum RigidbodyInterpolation
{
    kNoInterpolation = 0,
    kInterpolate = 1,
    kExtrapolate = 2,
};

class Rigidbody : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(Rigidbody, Vorla::Component)
    VORLA_DECLARE_SERIALIZE_OBJECT(Rigidbody)
public:
    static int GetSerializedVersion() { return 2; }
    static constexpr float kMinMass = 1e-7f;
    static constexpr float kMaxMass = 1e9f;

    static void InitializeClass();
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(DeactivateOperation operation) override;

    // Makes or replaces the kit actor, added to the scene when asked.
    void Create(bool addToScene);
    // Releases the actor; the colliders it carried are cleaned up and, when
    // asked, re-created on another body or a static actor.
    void CleanupInternal(bool recreateColliders);

    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetDrag(float drag);
    float GetDrag() const { return m_Drag; }
    void SetAngularDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetConstraints(int constraints);
    int GetConstraints() const { return m_Constraints; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetUseGravity(bool useGravity);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetInterpolation(int interpolation);
    int GetInterpolation() const { return m_Interpolate; }

    void SetVelocity(const Vector3f& velocity);
    // Zero without an actor.
    Vector3f GetVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    // Components not above the float epsilon log an error and leave the
    // actor unchanged; the tensor counts as explicit either way.
    void SetInertiaTensor(const Vector3f& tensor);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void SetCenterOfMass(const Vector3f& center);
    Vector3f GetCenterOfMass() const;
    bool IsSleeping() const;
    void WakeUp();

    // Poses.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MoveRotation(const Quaternionf& rotation);
    // The actor's global pose without syncing transforms (worker threads).
    void ReadPose(Vector3f& position, Quaternionf& rotation) const;
    // Transform -> actor, after a step and from the transform sync.
    void WritePose(bool setGlobalPose);
    void FetchPoseFromTransform();
    void UpdateKinematicTarget(const Vector3f& position);
    void UpdateKinematicTarget(const Quaternionf& rotation);
    template <class PosePart>
    void TeleportTo(const physx::PxTransform& pose, const PosePart& part);

    // Force modes: 1 impulse, 2 mass x impulse, 5 mass x force, others force.
    void AddForce(const Vector3f& force, int mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode);

    void UpdateMassDistribution();
    // Freezes the constrained axes of the actor's pose, velocity and tensor.
    void ApplyConstraints();
    void UpdateInterpolationNode();
    void UpdateSortedBody();

    // Handler of "OnAnimatorMoveBuiltin".
    void ApplyRootMotionBuiltin(RootMotionData* data);

    static void WakeupPxActorIfPossible(physx::PxRigidActor& actor);

    physx::PxRigidDynamic* GetActor() const { return m_Actor; }
    bool IsInScene() const { return m_InScene; }
    bool IsTransformDriven() const { return m_TransformDriven; }
    void SetTransformDriven(bool driven) { m_TransformDriven = driven; }
    RigidbodyInterpolationInfo* GetInterpolationInfo() const { return m_InterpolationInfo; }
    ListNode<Rigidbody>& GetDepthListNode() { return m_DepthListNode; }
    List<ListNode<MeshCollider>>& GetAttachedMeshColliders() { return m_AttachedMeshColliders; }
    bool HasImplicitInertiaTensor() const { return m_ImplicitTensor; }
    bool HasImplicitCenterOfMass() const { return m_ImplicitCenterOfMass; }

private:
    void SetActorGlobalPose(const Vector3f& position, const Quaternionf& rotation, bool wake);
    void DeleteInterpolationInfo();
    static void OnAnimatorMoveBuiltin(void* receiver, int messageID, MessageData& data);

    ListNode<Rigidbody> m_DepthListNode{this};
    List<ListNode<MeshCollider>> m_AttachedMeshColliders;
    physx::PxRigidDynamic* m_Actor = nullptr;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_InScene = false;
    bool m_ImplicitTensor = true;
    bool m_ImplicitCenterOfMass = true;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int m_Constraints = 0;
    int m_CollisionDetection = 0;
    int m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    bool m_TransformDriven = false;
    uint8_t m_Interpolate = 0;
    RigidbodyInterpolationInfo* m_InterpolationInfo = nullptr;
};

void RegisterClass_Rigidbody();

// True when the transform pose and the given pose are the same within 1e-5
// (a quaternion and its negation count as the same rotation).
bool ComparePosesApproximately(const Vector3f& transformPosition, const Quaternionf& transformRotation,
                               const Vector3f& position, const Quaternionf& rotation);
