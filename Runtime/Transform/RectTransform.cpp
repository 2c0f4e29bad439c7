/*
 * Keeps a local position and a rectangle in step with two anchors, an anchored position, a size
 * delta and a pivot, measured against the parent's rectangle. Setters change one of these values,
 * then recompute the position and rectangle and carry a changed rectangle down to the children. In
 * the other direction, moves made through the plain transform interface leave a bit in the
 * hierarchy's changed systems, and a walk over those bits turns them back into anchored positions.
 * Getters and setters make that walk before they use the values. A shared nesting counter limits
 * it to the outermost operation, because the walk itself calls a setter.
 */
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/RectTransformAnimationBinding.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Both hooks stay null until a higher layer installs them, so each use checks its pointer first.
RectTransformHooks s_Hooks = {nullptr, nullptr};

// Raises the nesting depth for a scope.
struct EnterScope
{
    EnterScope() { ++UI::RectTransform::s_EnterCounter; }
    ~EnterScope() { --UI::RectTransform::s_EnterCounter; }
};

uint64_t RectSystemMask()
{
    return gRectTransformGlobalTChangeSystem.Mask();
}

// Null passes through, so the result of GetParent() can be handed in directly for a root.
UI::RectTransform* AsRectTransform(Transform* transform)
{
    return transform != nullptr && transform->Is<UI::RectTransform>() ? static_cast<UI::RectTransform*>(transform)
                                                                       : nullptr;
}

void QueueHierarchy(TransformHierarchy* hierarchy)
{
    if (hierarchy != nullptr && TransformChangeDispatch::gTransformChangeDispatch != nullptr)
        TransformChangeDispatch::gTransformChangeDispatch->QueueTransformChangeIfHasChanged(*hierarchy);
}

// Pending moves must be turned into anchored positions while the old parent is still in place.
// After the change the same local position would be measured against the new parent's rectangle
// and give another result.
void OnBeforeTransformParentChanged(void*, int, MessageData&)
{
    UI::RectTransform::UpdateIfTransformDispatchIsDirty();
}

bool HasAwakeBits(AwakeFromLoadMode mode)
{
    return (mode & (1 | kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad)) != 0;
}
} // namespace

// Replaces both hooks at once: a caller that leaves one null removes it.
void SetRectTransformHooks(const RectTransformHooks& hooks)
{
    s_Hooks = hooks;
}

namespace UI
{
// One counter shared by all rect transforms, not one per object. An operation on one of them
// therefore also holds back the walk of another that is called from its notifications.
int RectTransform::s_EnterCounter = 0;

RectTransform::RectTransform(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Rect = Rectf();
    m_AnchoredPosition = Vector2f::zero;
    SetDefaults();
    m_ApplyAnchors = false;
}

RectTransform::~RectTransform()
{
}

// Leaves the anchored position alone: the constructor and Reset zero it themselves, while
// ResetReplacement keeps it. Under a parent that is no rect transform these values give the
// rectangle (-50, -50, 100, 100).
void RectTransform::SetDefaults()
{
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_RectDirty = true;
}

// The dispatchers must exist by now. Without a valid global position system,
// UpdateAnchorPositionIfTransformChanged returns at once and plain moves are not turned back. The
// checks on the handles keep a second call from registering the same system twice.
void RectTransform::InitializeClass()
{
    InitializeRectTransformAnimationBindingInterface();
    // Lets serialized data that names the field m_Position be read into m_AnchoredPosition.
    SafeBinaryRead::RegisterAllowNameConversion(RectTransform::GetClassNameStatic(), "m_Position", "m_AnchoredPosition");
    if (TransformChangeDispatch::gTransformChangeDispatch != nullptr && !gRectTransformGlobalTChangeSystem.IsValid())
        gRectTransformGlobalTChangeSystem = TransformChangeDispatch::gTransformChangeDispatch->RegisterPermanentInterestSystem(
            TypeOf<RectTransform>(), TransformChangeDispatch::kInterestedInGlobalPosition);
    if (gTransformHierarchyChangeDispatch != nullptr && gRectTransformParentHierarchyChangeSystem < 0)
        gRectTransformParentHierarchyChangeSystem = gTransformHierarchyChangeDispatch->RegisterSystem(
            TransformHierarchyChangeDispatch::kHierarchyChangeParent, &RectTransform::HandleParentHierarchyChanges);
    MessageHandler::Get().RegisterMessageCallback(TypeOf<RectTransform>(), kBeforeTransformParentChanged,
                                                  &OnBeforeTransformParentChanged, nullptr);
}

void RectTransform::CleanupClass()
{
    if (TransformChangeDispatch::gTransformChangeDispatch != nullptr)
        TransformChangeDispatch::gTransformChangeDispatch->UnregisterSystem(gRectTransformGlobalTChangeSystem);
    // An invalid handle here, and -1 below, are what InitializeClass tests for, so the systems can
    // be registered again later.
    gRectTransformGlobalTChangeSystem = TransformChangeSystemHandle();
    if (gTransformHierarchyChangeDispatch != nullptr && gRectTransformParentHierarchyChangeSystem >= 0)
        gTransformHierarchyChangeDispatch->UnregisterSystem(gRectTransformParentHierarchyChangeSystem);
    gRectTransformParentHierarchyChangeSystem = -1;
}

void RectTransform::Reset()
{
    Super::Reset();
    m_AnchoredPosition = Vector2f::zero;
    SetDefaults();
}

void RectTransform::ResetReplacement()
{
    SetDefaults();
    SmartReset();
}

void RectTransform::SmartReset()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || s_Hooks.querySpriteRenderer == nullptr)
        return;
    bool hasSprite = false;
    Vector2f rectSize(0.0f, 0.0f);
    float pixelsPerUnit = 1.0f;
    Vector3f centre(0.0f, 0.0f, 0.0f);
    Vector3f extents(0.0f, 0.0f, 0.0f);
    if (!s_Hooks.querySpriteRenderer(*gameObject, hasSprite, rectSize, pixelsPerUnit, centre, extents))
        return;
    if (!hasSprite)
    {
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }
    // A sprite of 64 by 32 pixels at 16 pixels per unit gives a size of 4 by 2.
    const Vector2f size(rectSize.x / pixelsPerUnit, rectSize.y / pixelsPerUnit);
    SetSizeDelta(size);
    // The pivot is where the local origin lies within the bounds, as a fraction of the size. With
    // extents 2, centre 1 and size 4 the bounds start at -1, and the pivot is (2 - 1) / 4 = 0.25.
    // An empty axis would divide by zero, so the pivot is then left as it was.
    if (size.x != 0.0f && size.y != 0.0f)
        SetPivot(Vector2f((extents.x - centre.x) / size.x, (extents.y - centre.y) / size.y));
}

namespace
{
// One component of CompareVector2fRobust.
inline bool CompareFloatRobust(float a, float b, int maxUlps)
{
    // For floats of one sign, neighbouring values have neighbouring bit patterns, so the integer
    // difference counts the representable steps between them. The tolerance therefore grows with
    // the value: ten steps are about 0.0000012 just above 1.
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof(ia));
    std::memcpy(&ib, &b, sizeof(ib));
    // The same bits are no units apart: the usual case of a value set again.
    if (ia == ib)
        return true;
    // Across the sign the patterns lie far apart even for tiny values, so only the two zeros count
    // as equal there.
    if ((ia < 0) != (ib < 0))
        return a == b;
    const int64_t difference = static_cast<int64_t>(ia) - static_cast<int64_t>(ib);
    return std::llabs(difference) <= maxUlps;
}
} // namespace

bool RectTransform::CompareVector2fRobust(const Vector2f& a, const Vector2f& b, int maxUlps)
{
    return CompareFloatRobust(a.x, b.x, maxUlps) && CompareFloatRobust(a.y, b.y, maxUlps);
}

// Gives the two anchor points in the parent's own space. Without a rect transform as parent both
// are zero, so the anchors have no effect: the anchored position is the local position and the
// size delta is the size.
void RectTransform::CalculateRefMinMax(Vector2f& refMin, Vector2f& refMax)
{
    RectTransform* parent = AsRectTransform(GetParent());
    if (parent == nullptr)
    {
        refMin = refMax = Vector2f::zero;
        return;
    }
    // A dirty parent is computed first, and it does the same with its own parent, so the chain is
    // brought up to date from the highest dirty one in an unbroken run downwards.
    if (parent->m_RectDirty)
        parent->UpdatePosAndRect();
    const Rectf& r = parent->m_Rect;
    const Vector2f position(r.x, r.y);
    const Vector2f size(r.width, r.height);
    refMin = position + Scale(size, m_AnchorMin);
    refMax = position + Scale(size, m_AnchorMax);
}

Vector2f RectTransform::CalculateLocalPosition2()
{
    Vector2f refMin, refMax;
    CalculateRefMinMax(refMin, refMax);
    return refMin + m_AnchoredPosition + Scale(refMax - refMin, m_Pivot);
}

Vector3f RectTransform::CalculateLocalPosition3()
{
    const Vector2f xy = CalculateLocalPosition2();
    return Vector3f(xy.x, xy.y, GetLocalPosition().z);
}

// A worked axis: parent from -100 to 100, anchors 0 and 1, size delta -20, pivot 0.5, anchored
// position 0. The anchor points are -100 and 100, so the rectangle starts at -100 + 0 + 10 = -90
// and is -20 + 200 = 180 wide.
Rectf RectTransform::CalculateRectInParentSpace()
{
    Vector2f refMin, refMax;
    CalculateRefMinMax(refMin, refMax);
    const Vector2f position = refMin + m_AnchoredPosition - Scale(m_SizeDelta, m_Pivot);
    const Vector2f size = m_SizeDelta + (refMax - refMin);
    return Rectf(position.x, position.y, size.x, size.y);
}

int RectTransform::UpdatePosAndRect()
{
    int changes = 0;
    const Vector3f position = CalculateLocalPosition3();
    if (position != GetLocalPosition())
    {
        // Our own move must not look like a plain move to us.
        SetLocalPositionIgnoringSpecificSystems(position, RectSystemMask());
        QueueChanges();
        changes |= 1;
    }
    const Rectf inParent = CalculateRectInParentSpace();
    // In its own space the pivot is the origin: a width of 180 with pivot 0.5 starts at -90.
    // Moving the rect transform therefore leaves this rectangle unchanged, and only a new size or
    // pivot alters it.
    const Rectf own(-inParent.width * m_Pivot.x, -inParent.height * m_Pivot.y, inParent.width, inParent.height);
    if (own != m_Rect)
    {
        m_Rect = own;
        changes |= 2;
    }
    m_RectDirty = false;
    return changes;
}

// Goes down only while rectangles change. A child depends on its parent's rectangle alone, so an
// unchanged one ends the descent without a message. A given rect is stored as it is, without
// deriving the position. Children are finished before this object sends its own message.
void RectTransform::UpdatePosAndRectRecursive(bool notify, const Rectf* rect)
{
    if (rect != nullptr)
    {
        if (*rect == m_Rect)
            return;
        m_Rect = *rect;
    }
    else if ((UpdatePosAndRect() & 2) == 0)
    {
        return;
    }
    for (int i = 0; i < GetChildrenCount(); ++i)
    {
        if (RectTransform* child = AsRectTransform(&GetChild(i)))
            child->UpdatePosAndRectRecursive(notify, nullptr);
    }
    if (notify)
    {
        MessageData data;
        SendMessageAny(kRectTransformDimensionsChange, data);
    }
}

namespace
{
// Whether anything may have run: the walk updated a rect or the value changed.
// walk false skips the walk, for a caller that knows nothing has run since a
// walk of self that updated nothing: the walk would find the same nothing.
bool SetVector(RectTransform& self, Vector2f& field, const Vector2f& value, bool walk = true)
{
    // Opened before the walk, which counts on a depth of 1 for the outermost operation.
    EnterScope scope;
    const bool updated = walk && self.UpdateAnchorPositionIfTransformChanged(true);
    // Within the tolerance the old value stays. This also absorbs the rounding of an anchored
    // position that was derived back from an unchanged local position, so no update follows from
    // it.
    if (RectTransform::CompareVector2fRobust(field, value, 10))
        return updated;
    field = value;
    self.UpdatePosAndRectRecursive(true, nullptr);
    return true;
}
} // namespace

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    SetVector(*this, m_AnchorMin, value);
}

void RectTransform::SetAnchorMax(const Vector2f& value)
{
    SetVector(*this, m_AnchorMax, value);
}

void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    SetVector(*this, m_AnchoredPosition, value);
}

void RectTransform::SetSizeDelta(const Vector2f& value)
{
    SetVector(*this, m_SizeDelta, value);
}

void RectTransform::SetPivot(const Vector2f& value)
{
    SetVector(*this, m_Pivot, value);
}

namespace
{
// The anchored position on the axis for a rect placed at inset from an edge.
inline float InsetPosition(bool end, float inset, float size, float pivot)
{
    // With inset 10, size 40 and pivot 0.25, the position is 10 + 10 = 20 from the start edge and
    // -10 - 30 = -40 from the end edge. Both are measured from anchors that lie on that edge.
    return end ? -inset - (1.0f - pivot) * size : inset + size * pivot;
}
} // namespace

bool RectTransform::SetInsetAndSizeFromParentEdge(int edge, float inset, float size)
{
    // Top and bottom lie on the y axis; right and top are the ends, where the anchors become 1. A
    // number outside 0 to 3 is handled like the left edge.
    const int axis = (edge == 2 || edge == 3) ? 1 : 0;
    const bool end = edge == 2 || edge == 1;
    const float endValue = end ? 1.0f : 0.0f;
    // Read before the walk, which may destroy the rect transform.
    const int32_t id = GetInstanceID();
    Vector2f anchor = m_AnchorMin;
    anchor[axis] = endValue;
    // The first setter's walk. When it ran nothing and every value already
    // holds the one to set, each setter stops at its compare: only the axis
    // component is new, and the other one compares equal to itself.
    bool walked;
    {
        EnterScope scope;
        walked = UpdateAnchorPositionIfTransformChanged(true);
        // The walked test must come first: after a walk that ran scripts the members may no longer
        // exist, and the && stops before reading them.
        if (!walked && CompareFloatRobust(m_AnchorMin[axis], endValue, 10) && CompareFloatRobust(m_AnchorMax[axis], endValue, 10) &&
            CompareFloatRobust(m_SizeDelta[axis], size, 10) &&
            CompareFloatRobust(m_AnchoredPosition[axis], InsetPosition(end, inset, size, m_Pivot[axis]), 10))
            return true;
    }
    // The scope above has closed by now. Were it still open, the walks of the later setters would
    // run at depth 2 and be skipped.
    return SetFromParentEdgeAfterWalk(id, axis, end, inset, size, anchor, walked);
}

bool RectTransform::SetFromParentEdgeAfterWalk(int32_t id, int axis, bool end, float inset, float size, const Vector2f& anchorMin,
                                               bool walked)
{
    const float endValue = end ? 1.0f : 0.0f;
    // After a step that ran nothing the next one skips its walk; after one that
    // may have run scripts, the rect transform may be gone.
    bool walk = true;
    // Records whether the next step has to walk, and looks the object up by its id when scripts
    // may have run. It captures the id by reference to a local, so the check itself reads no
    // member.
    auto alive = [&](bool ran) {
        walk = ran;
        return !ran || Object::IDToPointer(id) == this;
    };

    const bool setMin = SetVector(*this, m_AnchorMin, anchorMin, false);
    if (!alive(walked || setMin))
        return false;
    Vector2f anchor = m_AnchorMax;
    anchor[axis] = endValue;
    if (!alive(SetVector(*this, m_AnchorMax, anchor, walk)))
        return false;
    Vector2f sizeDelta = m_SizeDelta;
    sizeDelta[axis] = size;
    if (!alive(SetVector(*this, m_SizeDelta, sizeDelta, walk)))
        return false;

    Vector2f position;
    {
        // The same steps as GetAnchoredPosition, spelled out to learn whether the walk ran
        // anything before the member is read.
        EnterScope scope;
        if (!alive(walk && UpdateAnchorPositionIfTransformChanged(true)))
            return false;
        position = m_AnchoredPosition;
    }
    position[axis] = InsetPosition(end, inset, size, m_Pivot[axis]);
    // Nothing is read from the object afterwards, so the result of this last setter needs no
    // check.
    SetVector(*this, m_AnchoredPosition, position, walk);
    return true;
}

// The inverse of CalculateLocalPosition2: subtracts the anchor reference point from the local
// position. With anchor points -100 and 100, pivot 0.5 and a local x of 30, the reference is 0 and
// the anchored x becomes 30.
void RectTransform::UpdateRectTransform(RectTransform& self, bool notify)
{
    Vector3f position = self.GetLocalPosition();
    // While AwakeFromLoad applies the anchors, the stored anchored position wins: x and y are
    // rewritten from it first, so the derivation below gives it back instead of adopting the old
    // local position. Depth is kept.
    if (self.m_ApplyAnchors)
    {
        const Vector2f xy = self.CalculateLocalPosition2();
        position.x = xy.x;
        position.y = xy.y;
        self.SetLocalPositionIgnoringSpecificSystems(position, RectSystemMask());
        self.m_ApplyAnchors = false;
    }
    Vector2f refMin, refMax;
    self.CalculateRefMinMax(refMin, refMax);
    const Vector2f anchored = Vector2f(position.x, position.y) - (refMin + Scale(refMax - refMin, self.m_Pivot));
    if (notify)
        self.SetAnchoredPosition(anchored);
    else
        self.m_AnchoredPosition = anchored;
}

namespace
{
// The walk of UpdateAnchorPositionIfTransformChanged from the node, once its
// checks found something to look at: out of line, so that the checks stay
// cheap in the setters.
[[gnu::noinline]] bool WalkChangedRectTransforms(TransformHierarchy& hierarchy, int32_t node, uint64_t mask, bool notify)
{
    bool updated = false;
    // Climbs while the direct parent is marked too, so that parents are derived before their
    // children, whose reference points depend on them. The first unmarked parent ends the climb.
    while (hierarchy.parentIndices[node] >= 0 && (hierarchy.changedSystems[hierarchy.parentIndices[node]] & mask) != 0)
        node = hierarchy.parentIndices[node];

    // The count includes the node itself, so a leaf has 1.
    const uint32_t count = hierarchy.deepChildCount[node];
    int32_t at = node;
    for (uint32_t k = 0; k < count && at >= 0; ++k)
    {
        // Read the next node first: updating may not move nodes, but keeps
        // the walk independent of what the update touches.
        const int32_t next = hierarchy.nextIndices[at];
        if ((hierarchy.changedSystems[at] & mask) != 0)
        {
            // Cleared before the update, so that a new move made during it can mark the node again
            // without being wiped. Plain transforms lose the bit as well, with nothing to derive.
            hierarchy.changedSystems[at] &= ~mask;
            Transform* transform = hierarchy.transforms[at];
            if (transform != nullptr && transform->GetType() == TypeOf<RectTransform>())
            {
                RectTransform::UpdateRectTransform(*static_cast<RectTransform*>(transform), notify);
                updated = true;
            }
        }
        at = next;
    }
    QueueHierarchy(&hierarchy);
    return updated;
}
} // namespace

// Callers open an EnterScope first, so a depth of 1 means the outermost operation. Deeper calls
// return false; otherwise the SetAnchoredPosition made during a walk would start another walk.
bool RectTransform::UpdateAnchorPositionIfTransformChanged(bool notify)
{
    if (s_EnterCounter > 1 || !HasTransformHierarchy() || !gRectTransformGlobalTChangeSystem.IsValid())
        return false;
    const uint64_t mask = RectSystemMask();
    TransformHierarchy& hierarchy = *GetTransformHierarchy();
    // A queuing system's bit set on a node is set in the hierarchy's combined
    // bits too: with none there the walk would find nothing.
    const TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
    if ((hierarchy.combinedChangedSystems & mask) == 0 && dispatch != nullptr && (dispatch->GetNonQueuingSystems() & mask) == 0)
    {
        QueueHierarchy(&hierarchy);
        return false;
    }
    int32_t node = static_cast<int32_t>(GetTransformAccess().index);
    // A leaf whose bit and whose parent's bit are clear: the walk would be of
    // itself alone and find nothing.
    const int32_t parentNode = hierarchy.parentIndices[node];
    if (hierarchy.deepChildCount[node] == 1 && (hierarchy.changedSystems[node] & mask) == 0 &&
        (parentNode < 0 || (hierarchy.changedSystems[parentNode] & mask) == 0))
    {
        QueueHierarchy(&hierarchy);
        return false;
    }
    return WalkChangedRectTransforms(hierarchy, node, mask, notify);
}

void RectTransform::UpdateIfTransformDispatchIsDirty()
{
    TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
    if (dispatch == nullptr || !gRectTransformGlobalTChangeSystem.IsValid())
        return;
    dynamic_array<TransformAccessReadOnly> changed(kMemTempAlloc);
    dispatch->GetAndClearChangedTransforms(gRectTransformGlobalTChangeSystem, changed);
    for (const TransformAccessReadOnly& access : changed)
    {
        TransformHierarchy* hierarchy = const_cast<TransformHierarchy*>(access.hierarchy);
        if (RectTransform* rect = AsRectTransform(hierarchy->transforms[access.index]))
        {
            UpdateRectTransform(*rect, true);
            QueueHierarchy(rect->GetTransformHierarchy());
        }
    }
}

// The anchored values are kept and applied to the new parent, so the local position may change.
// Keeping the world placement takes GetWorldSpace before the change and SetWorldSpace after it.
void RectTransform::HandleParentHierarchyChanges(const TransformAccess* transforms, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (RectTransform* rect = AsRectTransform(transforms[i].hierarchy->transforms[transforms[i].index]))
        {
            EnterScope scope;
            rect->UpdatePosAndRectRecursive(true, nullptr);
        }
    }
}

Rectf RectTransform::GetRect()
{
    EnterScope scope;
    UpdateAnchorPositionIfTransformChanged(true);
    // Brings the children along as well if the rectangle changed, but sends no messages.
    if (m_RectDirty)
        UpdatePosAndRectRecursive(false, nullptr);
    return m_Rect;
}

Vector2f RectTransform::GetAnchoredPosition()
{
    EnterScope scope;
    UpdateAnchorPositionIfTransformChanged(true);
    return m_AnchoredPosition;
}

void RectTransform::GetWorldSpace(Vector3f& position, Vector2f& size)
{
    EnterScope scope;
    UpdateAnchorPositionIfTransformChanged(true);
    // GetRect runs at depth 2 here and does not repeat the walk.
    size = GetRect().GetSize();
    position = GetPosition();
}

void RectTransform::SetWorldSpace(const Vector3f& position, const Vector2f& size, bool notify)
{
    EnterScope scope;
    UpdateAnchorPositionIfTransformChanged(true);
    // The size is the size delta plus the distance between the anchor points, so adding the
    // missing difference gives the wanted size. At 180 wide with a size delta of -20, a wanted 150
    // makes it -50.
    m_SizeDelta += size - CalculateRectInParentSpace().GetSize();
    UpdatePosAndRect();

    const Vector3f d = position - GetPosition();
    Transform* parent = GetParent();
    const Matrix4x4f m = CalculateGlobalMatrixInverse(parent != nullptr ? parent->GetTransformAccess() : GetTransformAccess());
    // The offset is a difference of points, so only the rotation and scale part of the matrix
    // applies, not its translation. The anchored position shifts one for one with the local
    // position; the depth part of the offset is not used.
    m_AnchoredPosition.x += m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    m_AnchoredPosition.y += m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    UpdatePosAndRectRecursive(notify, nullptr);
}

void RectTransform::SetLocalPositionZ(float z)
{
    Vector3f position = GetLocalPosition();
    if (position.z == z)
        return;
    position.z = z;
    SetLocalPositionWithoutNotification(position);
    AwakeFromLoad(static_cast<AwakeFromLoadMode>(16));
}

void RectTransform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    {
        EnterScope scope;
        // Moves made through the plain interface must be taken over before the anchors are
        // applied, or the update below would put the transform back at its old anchored position.
        if ((mode & kActivateAwakeFromLoad) != 0)
            UpdateAnchorPositionIfTransformChanged(true);
        m_ApplyAnchors = true;
        UpdatePosAndRectRecursive(!HasAwakeBits(mode), nullptr);
        m_ApplyAnchors = false;
    }
    // Outside the scope, so that setters called by the hook can walk again. Activation combined
    // with one of the other awake bits sends nothing.
    if (mode == kActivateAwakeFromLoad || !HasAwakeBits(mode))
        SendReapplyDrivenProperties();
}

void RectTransform::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    if (static_cast<int>(operation) == 1)
    {
        MessageData data;
        BroadcastMessageAny(kRectTransformRemoved, data);
    }
    SendReapplyDrivenProperties();
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (s_Hooks.sendReapplyDrivenProperties != nullptr)
        s_Hooks.sendReapplyDrivenProperties(*this);
}

template<class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin", kValueTypeField);
    transfer.Transfer(m_AnchorMax, "m_AnchorMax", kValueTypeField);
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition", kValueTypeField);
    transfer.Transfer(m_SizeDelta, "m_SizeDelta", kValueTypeField);
    transfer.Transfer(m_Pivot, "m_Pivot", kValueTypeField);
    // The rectangle itself is not serialized, so whatever was computed before reading is stale and
    // must be derived again.
    if constexpr (TransferFunction::IsReading())
        m_RectDirty = true;
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(RectTransform)
VORLA_IMPLEMENT_REGISTER_CLASS(RectTransform, 224, "UI", kHasInitializeAndCleanupClass)
} // namespace UI
