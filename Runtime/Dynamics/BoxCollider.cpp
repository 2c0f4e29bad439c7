/*
 * Keeps a PhysX box shape in step with a size and centre given in the object's local space. Size
 * changes go through ScaleChanged, which works out the half extents from the world scale, and
 * centre changes through PoseChanged, which moves either the static actor or the shape within its
 * body. Creation and removal are left to the base class, which calls back into the overrides here
 * for the pose. Two diagnostics live inside the collider and are linked by node into the physics
 * manager's pending list, so both cleanups and the destructor unlink them.
 */
#include "Runtime/Dynamics/BoxCollider.h"

#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

#include <cfloat>
#include <cmath>

using namespace physx;

namespace
{
const char* const kNegativeSizeMessage =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is "
    "likely to give unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the "
    "convex MeshCollider.";
const char* const kStaticBatchMessage =
    "BoxColliders created at Runtime does not work well with Statically Combined meshes.\nStatically Combined meshes "
    "cannot be expected to have the same size as the original Mesh.\nPlease either add the BoxColliders in the Editor "
    "or avoid setting the GameObject to Static.";

bool DiffersFrom(const Vector3f& a, const Vector3f& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z;
}
} // namespace

bool CalculateLocalAABB(GameObject& gameObject, AABB& out)
{
    out = AABB::zero;
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer == nullptr)
        return false;
    const TransformInfo& info = renderer->GetTransformInfoAndUpdateSlow();
    const Vector3f& extent = info.localAABB.m_Extent;
    if (extent.x == 0.0f && extent.y == 0.0f && extent.z == 0.0f)
        return false;
    Matrix4x4f toLocal = renderer->GetTransform().GetWorldToLocalMatrix();
    // Bounds go from the renderer's own space to world, then into the object's local space.
    toLocal *= info.worldMatrix;
    TransformAABB(info.localAABB, toLocal, out);
    return true;
}

BoxCollider::BoxCollider(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
    m_NegativeSizeDiagnostic.object = this;
    m_NegativeSizeDiagnostic.warning = true;
    m_StaticBatchDiagnostic.object = this;
    m_StaticBatchDiagnostic.warning = true;
}

BoxCollider::~BoxCollider()
{
    UnlinkDiagnostics();
}

void BoxCollider::UnlinkDiagnostics()
{
    // The list links nodes embedded in this object, so one left in it would dangle once the
    // collider is gone.
    m_NegativeSizeDiagnostic.node.RemoveFromList();
    m_StaticBatchDiagnostic.node.RemoveFromList();
}

// The text is filled only when queued: most colliders never need it.
void BoxCollider::QueueDiagnostic(PhysicsDiagnostic& diagnostic, const char* message)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // A diagnostic that is still pending is not queued twice, as its node can sit in one place
    // only.
    if (manager == nullptr || diagnostic.node.IsInList())
        return;
    if (diagnostic.message.empty())
        diagnostic.message = message;
    manager->GetPendingDiagnostics().push_back(diagnostic.node);
}

void BoxCollider::MainThreadCleanup()
{
    UnlinkDiagnostics();
    Super::MainThreadCleanup();
}

void BoxCollider::Cleanup()
{
    UnlinkDiagnostics();
    Super::Cleanup();
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Size = Vector3f(1, 1, 1);
}

void BoxCollider::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && CalculateLocalAABB(*go, bounds))
    {
        // m_Extent is a half size: an extent of (1, 2, 3) gives a size of (2, 4, 6).
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
        m_StaticBatchDiagnostic.node.RemoveFromList();
        Renderer* renderer = go->QueryComponent<Renderer>();
        if (renderer != nullptr && renderer->GetStaticBatchIndex() != 0 && m_Shape != nullptr)
            QueueDiagnostic(m_StaticBatchDiagnostic, kStaticBatchMessage);
    }
    else
    {
        SetSize(Vector3f(1, 1, 1));
        SetCenter(Vector3f(0, 0, 0));
    }
}

void BoxCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // Loading writes the fields directly, past the setters. Calling them with the unchanged
        // values still works because both update the shape even when nothing differs.
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::AwakeFromLoad(mode);
}

Vector3f BoxCollider::GetGlobalExtents(const Vector3f& scale)
{
    Vector3f s = scale;
    if (GameObject* go = GetGameObjectPtr())
        if (Transform* transform = go->QueryComponent<Transform>())
        {
            const Vector3f lossy = transform->GetWorldScaleLossy();
            s = Vector3f(lossy.x * scale.x, lossy.y * scale.y, lossy.z * scale.z);
        }
    // Size (2, 1, 1) under world scale (-3, 1, 1) gives (-3, 0.5, 0.5), which becomes (3, 0.5,
    // 0.5) with the warning queued if there is a shape.
    Vector3f e(m_Size.x * s.x * 0.5f, m_Size.y * s.y * 0.5f, m_Size.z * s.z * 0.5f);
    bool negative = false;
    for (int i = 0; i < 3; ++i)
    {
        // A NaN component counts as negative and leaves the minimum below.
        if (!(e[i] >= 0.0f))
        {
            negative = true;
            e[i] = std::fabs(e[i]);
        }
    }
    // An earlier warning is withdrawn first, so that the current size alone decides whether one is
    // pending.
    m_NegativeSizeDiagnostic.node.RemoveFromList();
    if (m_Shape != nullptr && negative)
        QueueDiagnostic(m_NegativeSizeDiagnostic, kNegativeSizeMessage);
    // PhysX needs box half extents above zero; the negated test also replaces NaN, for which the
    // comparison is false.
    for (int i = 0; i < 3; ++i)
        if (!(e[i] >= FLT_EPSILON))
            e[i] = FLT_EPSILON;
    return e;
}

Vector3f BoxCollider::GetGlobalCenter() const
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

void BoxCollider::Create(const Rigidbody* ignore)
{
    // The old shape has to go first, as FinalizeCreate overwrites m_Shape.
    if (m_Shape != nullptr)
        Cleanup();
    const Vector3f e = GetGlobalExtents(Vector3f(1, 1, 1));
    FinalizeCreate(PxBoxGeometry(e.x, e.y, e.z), ignore);
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (DiffersFrom(size, m_Size))
        m_Size = size;
    ScaleChanged();
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    PxBoxGeometry box;
    m_Shape->getBoxGeometry(box);
    const Vector3f e = GetGlobalExtents(Vector3f(1, 1, 1));
    box.halfExtents = PxVec3(e.x, e.y, e.z);
    m_Shape->setGeometry(box);
    RigidbodyMassDistributionChanged();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (DiffersFrom(center, m_Center))
        m_Center = center;
    if (m_Shape != nullptr)
        PoseChanged(true);
}

void BoxCollider::PoseChanged(bool massChanged)
{
    if (m_Shape == nullptr)
        return;
    Rigidbody* body = GetRigidbody();
    // Without a body the collider has a static actor of its own, which can be moved as a whole.
    if (body == nullptr)
    {
        FetchPoseFromTransformUtility(m_Center);
        return;
    }
    GameObject* bodyObject = body->GetGameObjectPtr();
    Transform* bodyTransform = bodyObject != nullptr ? bodyObject->QueryComponent<Transform>() : nullptr;
    Matrix4x4f m;
    // The shape's pose is relative to the body. When the matrix is not finite, the shape keeps its
    // last pose.
    if (bodyTransform != nullptr && GetRelativePositionAndRotation(*bodyTransform, m))
        SetShapeLocalPoseAndWakeUpActor(*m_Shape, *GetActor(), m);
    // A collider on the body's own object keeps its place relative to the body, so the mass data
    // needs a refresh only when the caller asks.
    if (bodyObject != GetGameObjectPtr() || massChanged)
        RigidbodyMassDistributionChanged();
}

void BoxCollider::GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const
{
    // Adds the centre; GetRelativePositionAndRotation in the base class calls this override to
    // place the shape within its body.
    GetPositionAndRotationUtility(transform, m_Center, out);
}

void BoxCollider::FetchPoseFromTransform()
{
    FetchPoseFromTransformUtility(m_Center);
}

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        if (!transfer.IsCurrentVersion())
        {
            // Older data stores half sizes.
            Vector3f extents = m_Size * 0.5f;
            transfer.Transfer(extents, "m_Extents");
            // Old half sizes of 0.5 become a size of 1.
            m_Size = extents * 2.0f;
            transfer.Transfer(m_Center, "m_Center");
            return;
        }
    }
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)
VORLA_IMPLEMENT_REGISTER_CLASS(BoxCollider, 65, "", kNoClassCallbacks)
