/*
 * Ties a collider component to its PhysX shape and to the actor that carries it. FinalizeCreate
 * attaches the shape to the nearest active rigidbody's actor or, when there is none, to a static
 * actor made for this collider alone; Cleanup undoes either case. The actor's userData tells the
 * two apart: it holds the Rigidbody or null. What the filtering needs (layer, contact flags,
 * collider address, mode bits) is packed into the shape's filter words, which later setters read,
 * change and write back. While no shape exists m_Shape is null, and the setters then store their
 * value or do nothing.
 */
#include "Runtime/Dynamics/Collider.h"

#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>
#include <utility>

using namespace physx;

namespace
{
// Kit pair flags a contact report asks for.
constexpr uint32_t kStayPairFlags = 0x21C;
// Its bits are all contained in the stay value, so asking for stay also asks for enter and exit.
constexpr uint32_t kEnterExitPairFlags = 0x214;

// Word 2 bits of the simulation filter data.
constexpr uint32_t kOnStaticActor = 0x1;
constexpr uint32_t kOnBodyActor = 0x2;
constexpr uint32_t kContinuousStatic = 0x4;
constexpr uint32_t kContinuousDynamic = 0x8;
constexpr uint32_t kCollisionsDisabled = 0x10;

constexpr uint32_t kSimulationQueryTrigger = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE |
                                             PxShapeFlag::eTRIGGER_SHAPE;

// A message is handled when it has a bit (optimised messages only) and the
// bit is set in the mask.
bool HandlesMessage(uint32_t mask, const MessageIdentifier& message)
{
    if (!message.HasOption(MessageIdentifier::kOptimized) || message.messageID < 0)
        return false;
    return (mask & (1u << (message.messageID % 32))) != 0;
}

// The collider's address is split over two 32-bit filter words: 0x7F1234567890 gives 0x34567890
// here and 0x7F12 in HighWord.
uint32_t LowWord(const Collider* collider)
{
    return uint32_t(reinterpret_cast<uintptr_t>(collider) & 0xFFFFFFFFu);
}

uint32_t HighWord(const Collider* collider)
{
    // Widened to 64 bits before the shift, as shifting a 32-bit value by 32 is undefined; on a
    // 32-bit platform the result is 0.
    return uint32_t(uint64_t(reinterpret_cast<uintptr_t>(collider)) >> 32);
}

Rigidbody* BodyOfActor(const PxRigidActor* actor)
{
    return actor != nullptr ? static_cast<Rigidbody*>(actor->userData) : nullptr;
}

PxTransform PoseFromMatrix(const Matrix4x4f& m)
{
    Quaternionf q;
    MatrixToQuaternion(m, q);
    const Vector3f t = m.GetPosition();
    return PxTransform(PxVec3(t.x, t.y, t.z), PxQuat(q.x, q.y, q.z, q.w));
}

PxTransform PoseFromPositionAndRotation(const Vector3f& p, const Quaternionf& q)
{
    return PxTransform(PxVec3(p.x, p.y, p.z), PxQuat(q.x, q.y, q.z, q.w));
}

bool IsFiniteBits(float value)
{
    // All exponent bits set means infinity or NaN: 1.0f is 0x3F800000 and passes, infinity is
    // 0x7F800000 and fails. Testing bits holds even where the compiler is allowed to assume that
    // NaN does not occur.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7F800000u) != 0x7F800000u;
}

Transform* TransformOf(const Vorla::Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}
} // namespace

Collider::Collider(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        m_ContactOffset = manager->GetDefaultContactOffset();
}

Collider::~Collider()
{
}

void Collider::InitializeClass()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<Collider>(), kLayersChanged, &Collider::OnLayersChanged,
                                                  nullptr);
    MessageHandler::Get().RegisterMessageCallback(TypeOf<Collider>(), kForceRecreateCollider,
                                                  &Collider::OnForceRecreateCollider, nullptr);
}

void Collider::OnLayersChanged(void* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->SetupLayer();
}

void Collider::OnForceRecreateCollider(void* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->CreateWithoutIgnoreAttach();
}

uint32_t Collider::ContactPairFlagsForMessages(uint32_t supportedMessages)
{
    // Stay is tested first because its flags are the larger set; testing enter first would lose
    // the stay reports of an object that handles both.
    if (HandlesMessage(supportedMessages, kCollisionStay))
        return kStayPairFlags;
    if (HandlesMessage(supportedMessages, kCollisionEnter) || HandlesMessage(supportedMessages, kCollisionExit))
        return kEnterExitPairFlags;
    return 0;
}

bool Collider::HandlesTriggerStay(uint32_t supportedMessages)
{
    return HandlesMessage(supportedMessages, kTriggerStay);
}

bool Collider::HasActiveGameObject() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

PxRigidActor* Collider::GetActor() const
{
    return m_Shape != nullptr ? m_Shape->getActor() : nullptr;
}

Rigidbody* Collider::GetRigidbody() const
{
    return BodyOfActor(GetActor());
}

Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignore) const
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    // Own object first, then each ancestor, parent first.
    const Transform* transform = go->QueryComponent<Transform>();
    for (GameObject* current = go; current != nullptr;)
    {
        Rigidbody* body = current->QueryComponent<Rigidbody>();
        // An ignored or inactive body does not end the search, so the collider attaches to the
        // next active one above it, or to none.
        if (body != nullptr && body != ignore)
        {
            GameObject* bodyObject = body->GetGameObjectPtr();
            if (bodyObject != nullptr && bodyObject->IsActive())
                return body;
        }
        if (transform == nullptr)
            break;
        transform = transform->GetParent();
        current = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

PxMaterial* Collider::ResolveKitMaterial() const
{
    // No material class exists in this system, so every reference resolves to
    // nothing and the shape takes the physics object's first material.
    PxMaterial* material = nullptr;
    // Writes nothing when there is no material yet; null then makes CreateShapeInternal give up
    // without a shape.
    if (gPhysicsSDK != nullptr)
        gPhysicsSDK->getMaterials(&material, 1, 0);
    return material;
}

void Collider::FinalizeCreate(const PxGeometry& geometry, const Rigidbody* ignore)
{
    if (gPhysicsSDK == nullptr)
        return;
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    if (gPhysicsSDK->getNbShapes() >= kMaxShapeCount)
    {
        ErrorStringObject("Could not create Collider. You cannot have more than 262143 Colliders enabled in total, "
                          "including Tree Colliders. Try to disable some Colliders or merge adjacent Colliders together.",
                          GetInstanceID());
        return;
    }
    static const char* const kActorError =
        "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
    if (body != nullptr)
    {
        // The actor may not exist yet, so the body is asked to create it before it is fetched.
        body->Create(true);
        PxRigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            ErrorStringObject(kActorError, GetInstanceID());
            return;
        }
        CreateShapeInternal(geometry, *actor, body->GetCollisionDetectionMode(), !body->GetDetectCollisions());
        if (m_Shape == nullptr)
            return;
        Matrix4x4f m;
        // The shape sits in the body's frame. If the matrix is not finite, the shape keeps the
        // local pose it was created with.
        if (Transform* bodyTransform = TransformOf(*body); bodyTransform != nullptr &&
                                                           GetRelativePositionAndRotation(*bodyTransform, m))
            m_Shape->setLocalPose(PoseFromMatrix(m));
        // Comes last, since the mass distribution depends on the shape and its place.
        body->UpdateMassDistribution();
        return;
    }

    PxRigidStatic* actor = gPhysicsSDK->createRigidStatic(PxTransform());
    if (actor == nullptr)
    {
        ErrorStringObject(kActorError, GetInstanceID());
        return;
    }
    // Null marks the actor as belonging to no body; GetRigidbody and Cleanup rely on it.
    actor->userData = nullptr;
    CreateShapeInternal(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        // Nothing else refers to the actor, so it would leak if it were not released here.
        actor->release();
        return;
    }
    // Finds the actor through m_Shape, so it follows the shape's creation; it precedes addActor so
    // that the actor enters the scene at its proper place.
    FetchPoseFromTransform();
    if (PxScene* scene = GetDynamicsScene())
        scene->addActor(*actor);
    SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
}

void Collider::CreateShapeInternal(const PxGeometry& geometry, PxRigidActor& actor, int collisionDetectionMode,
                                   bool disableCollision)
{
    PxMaterial* material = ResolveKitMaterial();
    if (material == nullptr)
        return;
    PxShape* shape = actor.createShape(geometry, *material,
                                       PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE |
                                           PxShapeFlag::eVISUALIZATION);
    // The kit refuses geometry it cannot carry; the collider stays without a shape.
    if (shape == nullptr)
        return;
    // Set before ApplyShapeFlags, SetDisableCollision and SetCCDMode, which work through m_Shape.
    m_Shape = shape;
    shape->userData = this;

    Rigidbody* body = BodyOfActor(&actor);
    uint32_t messages = GetGameObject().GetSupportedMessages();
    // A message handled only on the body's object also turns the contact flags on.
    if (body != nullptr && body->GetGameObjectPtr() != nullptr)
        messages |= body->GetGameObject().GetSupportedMessages();
    // The layer takes the low 8 bits, the contact flags the rest: layer 5 with 0x214 gives
    // 0x21405.
    const uint32_t word0 = (GetGameObject().GetLayer() & 0xFF) | (ContactPairFlagsForMessages(messages) << 8);
    const PxFilterData simulation(word0, LowWord(this), body != nullptr ? kOnBodyActor : kOnStaticActor, HighWord(this));
    const PxFilterData query(word0, LowWord(this), 0, HighWord(this));
    // The filter data goes in before the calls below, which read it back and change single bits of
    // word 2; in the other order their bits would be overwritten.
    shape->setSimulationFilterData(simulation);
    shape->setQueryFilterData(query);
    ApplyShapeFlags();

    shape->setRestOffset(0.0f);
    shape->setContactOffset(m_ContactOffset);
    SetDisableCollision(disableCollision);
    SetCCDMode(collisionDetectionMode);
}

void Collider::ApplyShapeFlags()
{
    uint32_t flags = m_Shape->getFlags();
    if (m_IsTrigger)
    {
        // PhysX does not allow a shape to be both trigger and simulation shape, so the old bits
        // are cleared before the new ones are set.
        flags = (flags & ~kSimulationQueryTrigger) | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE;
    }
    else
    {
        const Rigidbody* body = GetRigidbody();
        const PxGeometryType::Enum type = m_Shape->getGeometryType();
        const bool meshLike = type == PxGeometryType::eTRIANGLEMESH || type == PxGeometryType::eHEIGHTFIELD;
        // PhysX does not simulate triangle meshes and height fields on a dynamic actor that is not
        // kinematic; such a shape still answers scene queries.
        if (body != nullptr && meshLike && !body->GetIsKinematic())
            flags &= ~uint32_t(PxShapeFlag::eSIMULATION_SHAPE);
        else
            flags |= PxShapeFlag::eSIMULATION_SHAPE;
        flags = (flags | PxShapeFlag::eSCENE_QUERY_SHAPE) & ~uint32_t(PxShapeFlag::eTRIGGER_SHAPE);
    }
    m_Shape->setFlags(flags);
}

void Collider::SetCCDMode(int mode)
{
    if (m_Shape == nullptr)
        return;
    PxFilterData data = m_Shape->getSimulationFilterData();
    // Only the two mode bits are cleared; the actor kind and the disabled bit in the same word
    // survive. Mode 1 then sets 0x4, mode 2 sets 0xC, and other values leave both off.
    data.word2 &= ~(kContinuousStatic | kContinuousDynamic);
    if (mode == 2)
        data.word2 |= kContinuousStatic | kContinuousDynamic;
    else if (mode == 1)
        data.word2 |= kContinuousStatic;
    m_Shape->setSimulationFilterData(data);
}

void Collider::SetDisableCollision(bool disable)
{
    if (m_Shape == nullptr)
        return;
    PxFilterData data = m_Shape->getSimulationFilterData();
    if (disable)
        data.word2 |= kCollisionsDisabled;
    else
        data.word2 &= ~kCollisionsDisabled;
    m_Shape->setSimulationFilterData(data);
}

void Collider::SupportedMessagesDidChange(uint32_t mask)
{
    // A collider on a body is left alone; its flags combine the messages of two objects.
    if (m_Shape == nullptr || GetRigidbody() != nullptr)
        return;
    const uint32_t pairFlags = ContactPairFlagsForMessages(mask);
    if (HandlesTriggerStay(mask))
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->AddToTriggerStayStatesIfRequired(this);
    PxFilterData data = m_Shape->getSimulationFilterData();
    data.word0 = (data.word0 & 0xFF) | (pairFlags << 8);
    m_Shape->setSimulationFilterData(data);
}

void Collider::SetupLayer()
{
    if (m_Shape == nullptr)
        return;
    const uint32_t layer = GetGameObjectPtr() != nullptr ? GetGameObject().GetLayer() : 0;
    PxFilterData simulation = m_Shape->getSimulationFilterData();
    // The other way round from SupportedMessagesDidChange: the layer is replaced and the contact
    // flags stay.
    simulation.word0 = (simulation.word0 & ~0xFFu) | layer;
    simulation.word1 = LowWord(this);
    simulation.word3 = HighWord(this);
    m_Shape->setSimulationFilterData(simulation);
    PxFilterData query = m_Shape->getQueryFilterData();
    // Word 2 of the query data is left as it is, since the actor and mode bits belong to the
    // simulation data.
    query.word0 = simulation.word0;
    query.word1 = simulation.word1;
    query.word3 = simulation.word3;
    m_Shape->setQueryFilterData(query);
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    ApplyShapeFlags();
    RigidbodyMassDistributionChanged();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
        ErrorStringObject(Format("Setting the Material property is not supported for Colliders of type %s.",
                                 GetClassName())
                              .c_str(),
                          GetInstanceID());
    m_Material.SetInstanceID(material.GetInstanceID());
    if (m_Shape == nullptr)
        return;
    if (PxMaterial* kitMaterial = ResolveKitMaterial())
        m_Shape->setMaterials(&kitMaterial, 1);
}

void Collider::IgnoreCollision(Collider* other, bool ignore)
{
    if (other == this || other == nullptr)
        return;
    // Setting the filter data makes the kit filter the shape's pairs again.
    if (m_Shape != nullptr)
        m_Shape->setSimulationFilterData(m_Shape->getSimulationFilterData());
    if (ignore)
    {
        // The two sets mirror each other: what one collider ignores, the other records in
        // m_IgnoredBy, so that MainThreadCleanup can find both ends.
        m_IgnoredColliders.insert_one(other);
        other->m_IgnoredBy.insert_one(this);
    }
    else
    {
        m_IgnoredColliders.erase_one(other);
        other->m_IgnoredBy.erase_one(this);
    }
}

bool Collider::ShouldIgnoreCollision(Collider* other) const
{
    // One-sided: after A.IgnoreCollision(B, true) this is true for A asking about B, but not for B
    // asking about A.
    return m_IgnoredColliders.count_one(other) != 0;
}

void Collider::MainThreadCleanup()
{
    // Both directions: the colliders this one ignores drop it from their own
    // sets, and so do the colliders that ignore it without being ignored back.
    sorted_vector<Collider*> ignored = std::move(m_IgnoredColliders);
    m_IgnoredColliders.clear();
    for (Collider* other : ignored)
    {
        // The sets hold plain pointers, so each one to this collider has to be removed before it
        // goes away.
        other->m_IgnoredBy.erase_one(this);
        other->IgnoreCollision(this, false);
    }
    // Moved into a local because IgnoreCollision erases from this collider's m_IgnoredBy while the
    // loop runs.
    sorted_vector<Collider*> ignoredBy = std::move(m_IgnoredBy);
    m_IgnoredBy.clear();
    for (Collider* other : ignoredBy)
        other->IgnoreCollision(this, false);
    Super::MainThreadCleanup();
}

void Collider::RigidbodyMassDistributionChanged()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

void Collider::GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const
{
    out.SetTR(transform.GetPosition(), transform.GetRotation());
}

void Collider::GetPositionAndRotationUtility(const Transform& transform, const Vector3f& center, Matrix4x4f& out) const
{
    out.SetTR(transform.TransformPoint(center), transform.GetRotation());
}

bool Collider::GetRelativePositionAndRotation(const Transform& bodyTransform, Matrix4x4f& out) const
{
    Transform* own = TransformOf(*this);
    if (own == nullptr)
        return false;
    Matrix4x4f world;
    GetPositionAndRotation(*own, world);
    // Scale is left out because a PhysX pose cannot carry it; the shape's size takes it in
    // instead. A body at x = 10 and a collider at x = 12, both unrotated, give a translation of 2.
    out = bodyTransform.GetWorldToLocalMatrixNoScale();
    out *= world;
    static const int kCheckedElements[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15};
    for (int index : kCheckedElements)
    {
        // One bad element refuses the whole matrix; out is already written by then and must not be
        // used.
        if (!IsFiniteBits(out.m_Data[index]))
        {
            core::string text("Infinity or NaN floating point numbers appear when calculating the transform matrix "
                              "for a Collider. ");
            text += GetSceneHierarchyPathDescriptive(const_cast<Collider*>(this));
            ErrorStringObject(text.c_str(), GetInstanceID());
            return false;
        }
    }
    return true;
}

void Collider::FetchPoseFromTransformUtility(const Vector3f& center)
{
    PxRigidActor* actor = GetActor();
    Transform* transform = TransformOf(*this);
    if (actor == nullptr || transform == nullptr)
        return;
    // Moves the whole actor, which suits a static one with a single shape; on a body this would
    // move the body itself.
    actor->setGlobalPose(PoseFromPositionAndRotation(transform->TransformPoint(center), transform->GetRotation()), true);
}

void Collider::FetchPoseFromTransform()
{
    PxRigidActor* actor = GetActor();
    Transform* transform = TransformOf(*this);
    if (actor == nullptr || transform == nullptr)
        return;
    actor->setGlobalPose(PoseFromPositionAndRotation(transform->GetPosition(), transform->GetRotation()), true);
}

AABB Collider::GetBounds()
{
    if (m_Shape != nullptr)
    {
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->AutoSyncTransforms();
        return getShapeWorldBounds(*m_Shape);
    }
    Transform* transform = TransformOf(*this);
    // Without a shape the box is a point of zero extent at the object's position, or at the origin
    // without a transform.
    return AABB(transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void Collider::SetTransformChangeInterest(bool interested)
{
    // Repeated requests stop here, so the manager hears of real changes only.
    if (m_TransformInterest == interested)
        return;
    m_TransformInterest = interested;
    if (GetGameObjectPtr() != nullptr)
        PhysicsManager::SetColliderTransformChangeInterest(*this, interested);
}

void Collider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (HasActiveGameObject() && m_Enabled)
    {
        SetTransformChangeInterest(true);
        // A shape that already exists was built from the old field values, so the loaded ones are
        // pushed through the setters.
        if (m_Shape != nullptr)
        {
            if (SupportsMaterial())
                SetMaterial(PPtr<PhysicMaterial>(m_Material.GetInstanceID()));
            SetIsTrigger(m_IsTrigger);
        }
        CreatePhysXObjIfNeeded();
        RigidbodyMassDistributionChanged();
    }
    else
    {
        Cleanup();
    }
}

void Collider::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    // Set before the calls below because CreatePhysXObjIfNeeded reads it: disabling thus ends
    // after Cleanup with no shape.
    m_Enabled = enabled;
    if (HasActiveGameObject() && enabled)
        SetTransformChangeInterest(true);
    if (!enabled)
    {
        SetTransformChangeInterest(false);
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->RemoveFromTriggerEnterCacheIfRequired(this);
    }
    Cleanup();
    CreatePhysXObjIfNeeded();
}

void Collider::Deactivate(DeactivateOperation operation)
{
    SetTransformChangeInterest(false);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveFromTriggerEnterCacheIfRequired(this);
    Cleanup();
    Super::Deactivate(operation);
}

void Collider::CreatePhysXObjIfNeeded()
{
    // Does nothing while a shape exists, unlike the two methods below, which call Create in any
    // case and leave it to Create to drop the old shape.
    if (m_Shape == nullptr && HasActiveGameObject() && m_Enabled)
        Create(nullptr);
}

void Collider::CreateWithoutIgnoreAttach()
{
    if (HasActiveGameObject() && m_Enabled)
        Create(nullptr);
}

void Collider::RecreateCollider(const Rigidbody* ignore)
{
    if (HasActiveGameObject() && m_Enabled)
        Create(ignore);
}

void Collider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::ParentingChanged()
{
    if (m_Shape == nullptr)
        return;
    // A new parent matters here only when the nearest active body changes, since the shape then
    // has to go to another actor.
    if (FindNewAttachedRigidbody(nullptr) != GetRigidbody())
        ReCreate();
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    PxRigidActor* actor = m_Shape->getActor();
    PxShape* shape = m_Shape;
    m_Shape = nullptr;
    if (actor == nullptr)
        return;
    // A body's actor may carry other colliders' shapes, so only this shape is detached. A static
    // actor belongs to this collider and takes its shape with it when released.
    if (BodyOfActor(actor) != nullptr)
        actor->detachShape(*shape, true);
    else
        actor->release();
}

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.TransferWithTypeString(m_Material, "m_Material", "PPtr<PhysicMaterial>");
    if (SupportsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}

void SetShapeLocalPoseAndWakeUpActor(PxShape& shape, PxRigidActor& actor, const Matrix4x4f& m)
{
    shape.setLocalPose(PoseFromMatrix(m));
    Rigidbody* body = BodyOfActor(&actor);
    // PhysX allows wakeUp only for an actor that is in a scene and not kinematic.
    if (body == nullptr || actor.getScene() == nullptr || body->GetIsKinematic())
        return;
    if (PxRigidDynamic* dynamic = actor.isRigidDynamic())
        dynamic->wakeUp();
}

AABB getShapeWorldBounds(const PxShape& shape)
{
    const PxRigidActor* actor = shape.getActor();
    const PxTransform pose = actor != nullptr ? actor->getGlobalPose() * shape.getLocalPose() : shape.getLocalPose();
    // A factor of 1.0 means no inflation; by default PhysX enlarges the bounds slightly.
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(shape.getGeometry().any(), pose, 1.0f);
    // A minimum of 2 and a maximum of 6 give centre 4 and extent 2, a half size.
    const PxVec3 center = (bounds.minimum + bounds.maximum) * 0.5f;
    const PxVec3 extent = (bounds.maximum - bounds.minimum) * 0.5f;
    return AABB(Vector3f(center.x, center.y, center.z), Vector3f(extent.x, extent.y, extent.z));
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Collider)
VORLA_IMPLEMENT_REGISTER_ABSTRACT_CLASS(Collider, 56, "", kHasInitializeAndCleanupClass)
