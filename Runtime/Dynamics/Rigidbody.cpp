#include "Runtime/Dynamics/Rigidbody.h"

#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/Animation/RootMotionData.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace
{
constexpr float kMinInertiaComponent = 1.1920929e-7f;
constexpr float kPoseEpsilon = 1e-5f;
// Kit mode and whether the vector is multiplied by the mass, for modes 1..5.
constexpr int kForceModeTable[5] = {1, 2, 0, 0, 3};
constexpr uint32_t kShapeBatch = 8;

PxVec3 ToPx(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}

PxQuat ToPx(const Quaternionf& q)
{
    return PxQuat(q.x, q.y, q.z, q.w);
}

Vector3f FromPx(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf FromPx(const PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

Transform* TransformOf(const Vorla::Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

bool IsSaneQuaternion(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return std::fabs(length - 1.0f) < 0.01f;
}

// The actor's shapes; the list is rarely long, so the temporary allocator
// keeps it off the heap's long-lived blocks.
void GetShapes(const PxRigidActor& actor, dynamic_array<PxShape*>& shapes)
{
    shapes.resize_uninitialized(actor.getNbShapes());
    if (!shapes.empty())
        actor.getShapes(shapes.data(), PxU32(shapes.size()), 0);
}

Collider* ColliderOf(const PxShape* shape)
{
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

void ModeToForceOrImpulse(int mode, bool& mass, PxForceMode::Enum& kitMode)
{
    mass = false;
    kitMode = PxForceMode::eFORCE;
    if (mode < 1 || mode > 5)
        return;
    switch (kForceModeTable[mode - 1])
    {
        case 1: kitMode = PxForceMode::eIMPULSE; break;
        case 2: kitMode = PxForceMode::eIMPULSE; mass = true; break;
        case 3: kitMode = PxForceMode::eFORCE; mass = true; break;
        default: break;
    }
}
} // namespace

bool ComparePosesApproximately(const Vector3f& transformPosition, const Quaternionf& transformRotation,
                               const Vector3f& position, const Quaternionf& rotation)
{
    const float eps2 = kPoseEpsilon * kPoseEpsilon;
    const Vector3f d = transformPosition - position;
    if (d.x * d.x + d.y * d.y + d.z * d.z > eps2)
        return false;
    const Quaternionf& a = transformRotation;
    const Quaternionf& b = rotation;
    const float minus = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z) +
                        (a.w - b.w) * (a.w - b.w);
    const float plus = (a.x + b.x) * (a.x + b.x) + (a.y + b.y) * (a.y + b.y) + (a.z + b.z) * (a.z + b.z) +
                       (a.w + b.w) * (a.w + b.w);
    return minus <= eps2 || plus <= eps2;
}

Rigidbody::Rigidbody(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

Rigidbody::~Rigidbody()
{
    DeleteInterpolationInfo();
    m_DepthListNode.RemoveFromList();
    m_AttachedMeshColliders.clear();
}

void Rigidbody::InitializeClass()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<Rigidbody>(), kAnimatorMoveBuiltin,
                                                  &Rigidbody::OnAnimatorMoveBuiltin, TypeOf<RootMotionData>());
}

void Rigidbody::OnAnimatorMoveBuiltin(void* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->ApplyRootMotionBuiltin(reinterpret_cast<RootMotionData*>(data.data));
}

void Rigidbody::Reset()
{
    Super::Reset();
    if (m_Actor != nullptr)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0f;
        m_Drag = 0.0f;
        m_AngularDrag = 0.05f;
        m_UseGravity = true;
        m_IsKinematic = false;
        m_Constraints = 0;
        m_CollisionDetection = 0;
    }
    m_Interpolate = 0;
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    if (!(m_Mass > kMinMass))
        m_Mass = kMinMass;
}

// Actor lifetime

void Rigidbody::Create(bool addToScene)
{
    if (m_Actor != nullptr && m_InScene == addToScene)
        return;
    if (gPhysicsSDK == nullptr)
        return;

    PhysicsManager* manager = GetPhysicsManagerPtr();
    const PxU32 positionIterations = manager != nullptr ? PxU32(manager->GetDefaultSolverIterations()) : 6;
    const PxU32 velocityIterations = manager != nullptr ? PxU32(manager->GetDefaultSolverVelocityIterations()) : 1;
    const float sleepThreshold = manager != nullptr ? manager->GetSleepThreshold() : 0.005f;

    PxRigidDynamic* actor = gPhysicsSDK->createRigidDynamic(PxTransform());
    if (actor == nullptr)
    {
        ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?",
                          GetInstanceID());
        return;
    }
    actor->setSolverIterationCounts(positionIterations, velocityIterations);
    actor->setSleepThreshold(sleepThreshold);
    actor->userData = this;
    actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, m_CollisionDetection != 0);

    if (m_Actor != nullptr)
    {
        PxRigidDynamic& old = *m_Actor;
        const PxTransform massPose = old.getCMassLocalPose();
        const PxVec3 tensor = old.getMassSpaceInertiaTensor();
        const PxVec3 velocity = old.getLinearVelocity();
        const PxVec3 angularVelocity = old.getAngularVelocity();
        PxU32 oldPositionIterations = 0, oldVelocityIterations = 0;
        old.getSolverIterationCounts(oldPositionIterations, oldVelocityIterations);
        const float oldSleepThreshold = old.getSleepThreshold();
        const float maxAngularVelocity = old.getMaxAngularVelocity();
        const float maxDepenetration = old.getMaxDepenetrationVelocity();

        CleanupInternal(true);
        m_InScene = addToScene;
        m_Actor = actor;
        if (!m_ImplicitTensor)
        {
            SetInertiaTensorRotation(FromPx(massPose.q));
            SetInertiaTensor(FromPx(tensor));
        }
        if (!m_ImplicitCenterOfMass)
            SetCenterOfMass(FromPx(massPose.p));
        SetVelocity(FromPx(velocity));
        SetAngularVelocity(FromPx(angularVelocity));
        PxU32 p = 0, v = 0;
        actor->getSolverIterationCounts(p, v);
        actor->setSolverIterationCounts(std::clamp<PxU32>(oldPositionIterations, 1, 255), v);
        actor->getSolverIterationCounts(p, v);
        actor->setSolverIterationCounts(p, std::clamp<PxU32>(oldVelocityIterations, 1, 255));
        actor->setSleepThreshold(oldSleepThreshold);
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
        actor->setMaxAngularVelocity(maxAngularVelocity);
        actor->setMaxDepenetrationVelocity(maxDepenetration);
    }
    else
    {
        m_InScene = addToScene;
        m_Actor = actor;
        actor->setMassSpaceInertiaTensor(PxVec3(1.0f, 1.0f, 1.0f));
        actor->setMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
        actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, m_IsKinematic);
        m_AppliedCollisionDetection = m_CollisionDetection;
    }

    if (addToScene)
    {
        if (PxScene* scene = GetDynamicsScene())
            scene->addActor(*actor);
        else
            m_InScene = false;
        if (GameObject* go = GetGameObjectPtr())
            SupportedMessagesDidChange(go->GetSupportedMessages());
    }
    UpdateInterpolationNode();
}

void Rigidbody::CleanupInternal(bool recreateColliders)
{
    if (m_Actor != nullptr)
    {
        dynamic_array<PxShape*> shapes(kMemTempAlloc);
        GetShapes(*m_Actor, shapes);
        dynamic_array<Collider*> colliders(kMemTempAlloc);
        for (PxShape* shape : shapes)
            if (Collider* collider = ColliderOf(shape))
                colliders.push_back(collider);
        for (Collider* collider : colliders)
            collider->Cleanup();
        if (m_InScene)
            if (PxScene* scene = m_Actor->getScene())
                scene->removeActor(*m_Actor, true);
        m_Actor->release();
        m_Actor = nullptr;
        m_InScene = false;
        if (recreateColliders)
            for (Collider* collider : colliders)
                collider->RecreateCollider(this);
        DeleteInterpolationInfo();
        m_AppliedCollisionDetection = m_CollisionDetection;
        m_AppliedDetectCollisions = m_DetectCollisions;
    }
    m_DepthListNode.RemoveFromList();
}

void Rigidbody::MainThreadCleanup()
{
    CleanupInternal(false);
    m_AttachedMeshColliders.clear();
    Super::MainThreadCleanup();
}

void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* go = GetGameObjectPtr();
    const bool active = go != nullptr && go->IsActive();
    PhysicsManager::SetBodyTransformChangeInterest(*this, active);
    Create(active);
    if (m_Actor == nullptr)
        return;
    if ((mode & 1) == 0)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
    }
    UpdateInterpolationNode();
    if (active)
        FetchPoseFromTransform();
    if (!m_IsKinematic)
        m_TransformDriven = false;
    if ((mode & 8) != 0)
        if (Transform* transform = TransformOf(*this))
        {
            MessageData data;
            transform->BroadcastMessageAny(kForceRecreateCollider, data);
        }
    UpdateSortedBody();
}

void Rigidbody::Deactivate(DeactivateOperation operation)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveFromTriggerEnterCacheIfRequired(this);
    PhysicsManager::SetBodyTransformChangeInterest(*this, false);
    if (operation != kDeactivateToDestroyHierarchy)
        Create(false);
    m_DepthListNode.RemoveFromList();
    Super::Deactivate(operation);
}

// Settings

void Rigidbody::SetMass(float mass)
{
    // NaN clamps to the minimum rather than reaching the kit.
    m_Mass = mass >= kMinMass ? std::min(mass, kMaxMass) : kMinMass;
    if (m_Actor == nullptr)
        return;
    if (m_ImplicitTensor)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetConstraints(int constraints)
{
    if (constraints == m_Constraints)
        return;
    if (m_Actor != nullptr && (m_Constraints & ~constraints) != 0)
        WakeupPxActorIfPossible(*m_Actor);
    m_Constraints = constraints;
    if (m_Actor != nullptr)
        UpdateMassDistribution();
}

void Rigidbody::SetUseGravity(bool useGravity)
{
    if (m_Actor != nullptr)
    {
        if (useGravity && (m_Actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) != 0)
            WakeupPxActorIfPossible(*m_Actor);
        m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !useGravity);
    }
    m_UseGravity = useGravity;
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, mode != 0);
    dynamic_array<PxShape*> shapes(kMemTempAlloc);
    GetShapes(*m_Actor, shapes);
    for (PxShape* shape : shapes)
        if (Collider* collider = ColliderOf(shape))
            collider->SetCCDMode(mode);
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = m_AppliedDetectCollisions = detect;
    if (m_Actor == nullptr)
        return;
    dynamic_array<PxShape*> shapes(kMemTempAlloc);
    GetShapes(*m_Actor, shapes);
    for (PxShape* shape : shapes)
        if (Collider* collider = ColliderOf(shape))
            collider->SetDisableCollision(!detect);
}

void Rigidbody::SetInterpolation(int interpolation)
{
    m_Interpolate = uint8_t(interpolation);
    UpdateInterpolationNode();
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    const bool current = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    if (current == kinematic)
        return;

    // Mesh shapes simulate only on kinematic bodies, so they are re-created
    // around the switch.
    // Copied first: re-creating a collider relinks it. Every one is kept,
    // however many there are.
    dynamic_array<MeshCollider*> meshColliders(kMemTempAlloc);
    meshColliders.reserve(32);
    for (ListNode<MeshCollider>& node : m_AttachedMeshColliders)
        meshColliders.push_back(node.GetData());
    if (!kinematic && m_InScene)
        for (MeshCollider* collider : meshColliders)
            collider->CreateWithoutIgnoreAttach();
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, kinematic);
    if (kinematic && m_InScene)
        for (MeshCollider* collider : meshColliders)
            collider->CreateWithoutIgnoreAttach();

    UpdateInterpolationNode();
    SetConstraints(m_Constraints);
    UpdateMassDistribution();
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    m_TransformDriven = false;
    if (!m_IsKinematic)
        WakeupPxActorIfPossible(*m_Actor);
}

void Rigidbody::WakeupPxActorIfPossible(PxRigidActor& actor)
{
    PxRigidDynamic* dynamic = actor.isRigidDynamic();
    if (dynamic == nullptr || actor.getScene() == nullptr)
        return;
    if ((dynamic->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
        return;
    if (dynamic->isSleeping())
        dynamic->wakeUp();
}

void Rigidbody::WakeUp()
{
    if (m_Actor != nullptr)
        WakeupPxActorIfPossible(*m_Actor);
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor != nullptr && m_Actor->isSleeping();
}

// Velocities and mass properties

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    PxVec3 v = ToPx(velocity);
    if (m_Constraints & kFreezePositionX)
        v.x = 0.0f;
    if (m_Constraints & kFreezePositionY)
        v.y = 0.0f;
    if (m_Constraints & kFreezePositionZ)
        v.z = 0.0f;
    m_Actor->setLinearVelocity(v, true);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromPx(m_Actor->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    PxVec3 w = ToPx(velocity);
    if (m_Constraints & kFreezeRotationX)
        w.x = 0.0f;
    if (m_Constraints & kFreezeRotationY)
        w.y = 0.0f;
    if (m_Constraints & kFreezeRotationZ)
        w.z = 0.0f;
    m_Actor->setAngularVelocity(w, true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromPx(m_Actor->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_ImplicitTensor = false;
    if (!(tensor.x > kMinInertiaComponent && tensor.y > kMinInertiaComponent && tensor.z > kMinInertiaComponent))
    {
        ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(ToPx(tensor));
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? FromPx(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(1.0f, 1.0f, 1.0f);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_ImplicitTensor = false;
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getCMassLocalPose();
    pose.q = ToPx(rotation);
    m_Actor->setCMassLocalPose(pose);
}

void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    if (m_Actor != nullptr)
    {
        PxTransform pose = m_Actor->getCMassLocalPose();
        pose.p = ToPx(center);
        m_Actor->setCMassLocalPose(pose);
    }
    m_ImplicitCenterOfMass = false;
    if (m_Actor != nullptr)
        UpdateMassDistribution();
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? FromPx(m_Actor->getCMassLocalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    if (!m_ImplicitTensor && !m_ImplicitCenterOfMass)
        return;

    dynamic_array<PxShape*> shapes(kMemTempAlloc);
    GetShapes(*m_Actor, shapes);
    const bool anySolid = std::any_of(shapes.begin(), shapes.end(), [](const PxShape* shape) {
        return (shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) == 0;
    });
    if (anySolid)
    {
        const PxTransform saved = m_Actor->getCMassLocalPose();
        const PxVec3 savedTensor = m_Actor->getMassSpaceInertiaTensor();
        PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass, m_ImplicitCenterOfMass ? nullptr : &saved.p, false);
        if (!m_ImplicitTensor)
        {
            PxTransform pose = m_Actor->getCMassLocalPose();
            pose.q = saved.q;
            m_Actor->setCMassLocalPose(pose);
            m_Actor->setMassSpaceInertiaTensor(savedTensor);
        }
        if (m_Constraints != 0)
            ApplyConstraints();
        return;
    }
    if (m_ImplicitCenterOfMass)
    {
        PxTransform pose = m_Actor->getCMassLocalPose();
        pose.p = PxVec3(0.0f, 0.0f, 0.0f);
        m_Actor->setCMassLocalPose(pose);
    }
    if (m_ImplicitTensor)
    {
        m_Actor->setMass(m_Mass);
        m_Actor->setMassSpaceInertiaTensor(PxVec3(1.0f, 1.0f, 1.0f));
        if (m_Constraints != 0)
            ApplyConstraints();
    }
}

void Rigidbody::ApplyConstraints()
{
    Transform* transform = TransformOf(*this);
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const PxTransform cm = m_Actor->getCMassLocalPose();
    Vector3f tp;
    Quaternionf tq;
    transform->GetPositionAndRotation(tp, tq);
    const PxTransform actorPose = m_Actor->getGlobalPose();
    PxVec3 v = m_Actor->getLinearVelocity();

    const PxVec3 fromTransform = ToPx(tp) + ToPx(tq).rotate(cm.p);
    const PxVec3 fromActor = actorPose.p + actorPose.q.rotate(cm.p);
    PxVec3 centre = fromActor;
    if (m_Constraints & kFreezePositionX)
    {
        centre.x = fromTransform.x;
        v.x = 0.0f;
    }
    if (m_Constraints & kFreezePositionY)
    {
        centre.y = fromTransform.y;
        v.y = 0.0f;
    }
    if (m_Constraints & kFreezePositionZ)
    {
        centre.z = fromTransform.z;
        v.z = 0.0f;
    }
    if (!m_IsKinematic)
        m_Actor->setLinearVelocity(v, false);

    const PxQuat massRotation = actorPose.q * cm.q;
    if (m_Constraints & kFreezeRotation)
    {
        PxVec3 w = massRotation.rotateInv(m_Actor->getAngularVelocity());
        PxVec3 tensor = m_Actor->getMassSpaceInertiaTensor();
        bool changed = false;
        const int bits[3] = {kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ};
        float* tensorAxis[3] = {&tensor.x, &tensor.y, &tensor.z};
        float* velocityAxis[3] = {&w.x, &w.y, &w.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            if ((m_Constraints & bits[axis]) != 0 && *tensorAxis[axis] > 0.0f)
            {
                *tensorAxis[axis] = 0.0f;
                *velocityAxis[axis] = 0.0f;
                changed = true;
            }
        }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(tensor);
            if (!m_IsKinematic)
                m_Actor->setAngularVelocity(massRotation.rotate(w), true);
        }
    }
    const PxQuat rotation = massRotation * cm.q.getConjugate();
    m_Actor->setGlobalPose(PxTransform(centre - rotation.rotate(cm.p), rotation), false);
}

// Collision reports

void Rigidbody::SupportedMessagesDidChange(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    const uint32_t pairFlags = Collider::ContactPairFlagsForMessages(mask);
    if (Collider::HandlesTriggerStay(mask))
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->AddToTriggerStayStatesIfRequired(this);
    PxShape* batch[kShapeBatch];
    const PxU32 count = m_Actor->getNbShapes();
    for (PxU32 start = 0; start < count; start += kShapeBatch)
    {
        const PxU32 got = m_Actor->getShapes(batch, kShapeBatch, start);
        for (PxU32 i = 0; i < got; ++i)
        {
            PxFilterData data = batch[i]->getSimulationFilterData();
            data.word0 = (data.word0 & 0xFF) | (pairFlags << 8);
            batch[i]->setSimulationFilterData(data);
        }
    }
}

// Poses

void Rigidbody::SetActorGlobalPose(const Vector3f& position, const Quaternionf& rotation, bool wake)
{
    m_Actor->setGlobalPose(PxTransform(ToPx(position), ToPx(rotation)), wake);
}

void Rigidbody::FetchPoseFromTransform()
{
    Transform* transform = TransformOf(*this);
    if (m_Actor == nullptr || transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    const PxTransform pose(ToPx(position), ToPx(rotation));
    if (m_IsKinematic)
    {
        if (m_InScene)
            m_Actor->setKinematicTarget(pose);
        m_TransformDriven = true;
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::WritePose(bool setGlobalPose)
{
    Transform* transform = TransformOf(*this);
    if (m_Actor == nullptr || transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    const PxTransform pose(ToPx(position), ToPx(rotation));
    if (m_IsKinematic)
    {
        PxTransform reference;
        if (!m_Actor->getKinematicTarget(reference))
            reference = m_Actor->getGlobalPose();
        if (!ComparePosesApproximately(position, rotation, FromPx(reference.p), FromPx(reference.q)) && m_InScene)
            m_Actor->setKinematicTarget(pose);
        m_TransformDriven = true;
    }
    else if (m_InterpolationInfo != nullptr)
    {
        m_InterpolationInfo->disabled = 1;
    }
    if (setGlobalPose)
    {
        const PxTransform current = m_Actor->getGlobalPose();
        if (!ComparePosesApproximately(position, rotation, FromPx(current.p), FromPx(current.q)))
            m_Actor->setGlobalPose(pose, true);
    }
}

void Rigidbody::ReadPose(Vector3f& position, Quaternionf& rotation) const
{
    const PxTransform pose = m_Actor != nullptr ? m_Actor->getGlobalPose() : PxTransform();
    position = FromPx(pose.p);
    rotation = FromPx(pose.q);
}

Vector3f Rigidbody::GetPosition() const
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->AutoSyncTransforms();
    return m_Actor != nullptr ? FromPx(m_Actor->getGlobalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf Rigidbody::GetRotation() const
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->AutoSyncTransforms();
    return m_Actor != nullptr ? FromPx(m_Actor->getGlobalPose().q) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToPx(position);
    TeleportTo(pose, position);
}

// A script set the pose: a kinematic body also takes it as its target; a
// dynamic one stops interpolating towards the old pose.
template <class PosePart>
void Rigidbody::TeleportTo(const PxTransform& pose, const PosePart& part)
{
    if (m_IsKinematic)
    {
        UpdateKinematicTarget(part);
        m_TransformDriven = false;
    }
    else if (m_InterpolationInfo != nullptr)
    {
        m_InterpolationInfo->disabled = 1;
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!IsSaneQuaternion(rotation))
    {
        ErrorStringObject("Rotation quaternions must be unit length.", GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToPx(rotation);
    TeleportTo(pose, rotation);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!IsSaneQuaternion(rotation))
    {
        ErrorStringObject("Rotation quaternions must be unit length.", GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        UpdateKinematicTarget(rotation);
        m_TransformDriven = false;
        return;
    }
    PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToPx(rotation);
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::UpdateKinematicTarget(const Vector3f& position)
{
    if (m_Actor == nullptr || !m_InScene)
        return;
    PxTransform target;
    if (!m_Actor->getKinematicTarget(target))
        target = PxTransform(PxVec3(0.0f, 0.0f, 0.0f), ToPx(GetRotation()));
    target.p = ToPx(position);
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::UpdateKinematicTarget(const Quaternionf& rotation)
{
    if (m_Actor == nullptr || !m_InScene)
        return;
    PxTransform target;
    if (!m_Actor->getKinematicTarget(target))
    {
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->AutoSyncTransforms();
        target = PxTransform(m_Actor->getGlobalPose().p, PxQuat(0.0f, 0.0f, 0.0f, 1.0f));
    }
    target.q = ToPx(rotation);
    m_Actor->setKinematicTarget(target);
}

// Forces

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    if (m_Actor == nullptr || !m_InScene || (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f))
        return;
    if ((m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
        return;
    bool byMass;
    PxForceMode::Enum kitMode;
    ModeToForceOrImpulse(mode, byMass, kitMode);
    m_Actor->addForce(byMass ? ToPx(force) * m_Mass : ToPx(force), kitMode, true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    if (m_Actor == nullptr || !m_InScene || (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f))
        return;
    if ((m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
        return;
    bool byMass;
    PxForceMode::Enum kitMode;
    ModeToForceOrImpulse(mode, byMass, kitMode);
    PxRigidBodyExt::addForceAtPos(*m_Actor, byMass ? ToPx(force) * m_Mass : ToPx(force), ToPx(position), kitMode,
                                  true);
}

// Interpolation and depth lists

void Rigidbody::DeleteInterpolationInfo()
{
    if (m_InterpolationInfo == nullptr)
        return;
    m_InterpolationInfo->node.RemoveFromList();
    VORLA_DELETE(m_InterpolationInfo, kMemPhysics);
}

void Rigidbody::UpdateInterpolationNode()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_Interpolate != 0 && m_InScene && manager != nullptr)
    {
        if (m_InterpolationInfo == nullptr)
        {
            m_InterpolationInfo = VORLA_NEW(RigidbodyInterpolationInfo, kMemPhysics)();
            m_InterpolationInfo->body = this;
            manager->GetInterpolatedBodies().push_back(m_InterpolationInfo->node);
        }
        return;
    }
    DeleteInterpolationInfo();
}

void Rigidbody::UpdateSortedBody()
{
    m_DepthListNode.RemoveFromList();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    Transform* transform = TransformOf(*this);
    if (m_InScene && manager != nullptr && transform != nullptr)
        manager->AddBody(GetTransformDepth(*transform), m_DepthListNode);
}

// Root motion

void Rigidbody::ApplyRootMotionBuiltin(RootMotionData* data)
{
    if (data == nullptr || m_Actor == nullptr || data->didApply)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_IsKinematic)
    {
        if (manager != nullptr)
            manager->AutoSyncTransforms();
        SetPosition(FromPx(m_Actor->getGlobalPose().p) + data->deltaPosition);
        SetRotation(data->targetRotation);
    }
    else
    {
        const PxQuat q = ToPx(GetRotation());
        const float inverseDelta = GetTimeManager().activeClock.invDeltaTime;
        const PxVec3 velocity = q.rotateInv(m_Actor->getLinearVelocity());
        const PxVec3 desired = q.rotateInv(ToPx(data->deltaPosition) * inverseDelta);
        const float weight = data->gravityWeight;
        const PxVec3 local(desired.x, weight * velocity.y + (1.0f - weight) * desired.y, desired.z);
        if ((m_Actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) == 0 && manager != nullptr)
            AddForce(manager->GetGravity() * -(1.0f - weight), 0);
        SetVelocity(FromPx(q.rotate(local)));
        MoveRotation(data->targetRotation);
    }
    data->didApply = true;
}

// Stored form

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        if (transfer.IsOldVersion(1))
        {
            bool freezeRotation = false;
            transfer.Transfer(freezeRotation, "m_FreezeRotation");
            m_Constraints = freezeRotation ? kFreezeRotation : kFreezeNone;
            transfer.Transfer(m_CollisionDetection, "m_CollisionDetection", 0x800000);
            return;
        }
    }
    transfer.Transfer(m_Constraints, "m_Constraints", 0xC00001);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection", 0x800000);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)
VORLA_IMPLEMENT_REGISTER_CLASS(Rigidbody, 54, "", kHasInitializeAndCleanupClass)
