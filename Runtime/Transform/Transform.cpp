/*
 * Keeps the scene tree in two forms that must agree: the objects' m_Father and m_Children links,
 * and a shared block per tree whose arrays hold local poses, parent indices and change bits. In
 * the block, nextIndices threads the nodes depth first, so a node's subtree is the run of
 * deepChildCount nodes starting at it. Blocks are built on first use from the stored local fields,
 * and those fields are refreshed when a block is dissolved. Pose setters write the block, mark
 * change bits across the subtree and usually queue the block for dispatch. Re-parenting and
 * reordering edit the links first, then the thread, the counts and each moved transform's access.
 * The functions at the end merge surplus transforms on one game object, working on the links while
 * the blocks are dissolved.
 */
#include "Runtime/Transform/Transform.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/HierarchyVersion.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/RectTransform.h"

#include <algorithm>
#include <cmath>

// Stays invalid until InitializeClass registers it; its mask is the bit behind the has-changed
// flag of each node.
TransformChangeSystemHandle gHasChangedDeprecatedSystem;
TransformChangeSystemHandle gRectTransformGlobalTChangeSystem;
// A negative value means no such system is registered, and RegisterChangeSystemInterests then
// leaves the interest alone.
TransformHierarchyChangeSystemHandle gRectTransformParentHierarchyChangeSystem = -1;

namespace
{
VorlaScene* NoScene()
{
    return nullptr;
}
void NoSceneRoot(VorlaScene&, Transform&)
{
}
uint64_t AllScenesMask(const VorlaScene&)
{
    return ~uint64_t(0);
}

// Starts out with working defaults, so code here can call any hook without testing the function
// pointer. With the defaults there is no scene, adding or removing a root does nothing, and the
// culling mask has all 64 bits set.
TransformSceneHooks gSceneHooks = {&NoScene, &NoScene, &NoSceneRoot, &NoSceneRoot, &AllScenesMask};

// Dereferences the global without a test, so callers check gTransformChangeDispatch for null
// first.
TransformChangeDispatch& Dispatch()
{
    return *TransformChangeDispatch::gTransformChangeDispatch;
}

// With withChildren the notice goes down through the node's subtree; without it the notice goes up
// through its parents, which is how a parent's changed child list is reported. Does nothing while
// no dispatcher exists.
void DispatchHierarchyChange(TransformAccess access, uint32_t kind, bool withChildren)
{
    if (gTransformHierarchyChangeDispatch == nullptr)
        return;
    if (withChildren)
        gTransformHierarchyChangeDispatch->DispatchSelfAndAllChildren(access, kind);
    else
        gTransformHierarchyChangeDispatch->DispatchSelfAndParents(access, kind);
}

// Hands the whole block to the dispatcher, not one node. Change bits must be marked before this
// call, or the change waits for a later queueing.
void QueueIfChanged(TransformHierarchy& hierarchy)
{
    if (TransformChangeDispatch::gTransformChangeDispatch != nullptr)
        Dispatch().QueueTransformChangeIfHasChanged(hierarchy);
}

// Exact comparison without a tolerance: the smallest difference counts as a change, while 0 and -0
// count as equal. A NaN component differs even from itself, so it always reports a change.
inline bool Changed(const Vector3f& a, const Vector3f& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

// Compares components, not orientations: q and -q turn a vector the same way but count as changed.
inline bool Changed(const Quaternionf& a, const Quaternionf& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
}

inline void SendToGameObject(Transform& transform, const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* go = transform.GetGameObjectPtr())
        go->SendMessageAny(message, data);
}

// Collects the systems registered in this block for position, rotation and scale. For t and r set
// and s clear, the result is globalPositionSystems | globalRotationSystems.
inline uint64_t TRSMask(const TransformHierarchy& h, bool t, bool r, bool s)
{
    return (t ? h.globalPositionSystems : 0) | (r ? h.globalRotationSystems : 0) | (s ? h.globalScaleSystems : 0);
}

// True while the game object is anywhere in activating or deactivating its children or components.
// A null transform or one without a game object is not busy, so moves to or from the root level
// pass this test.
inline bool IsBusyActivating(const Transform* transform)
{
    const GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return go != nullptr && (go->GetActivationState() & (GameObject::kActivatingChildren | GameObject::kActivatingComponents |
                                                        GameObject::kDeactivatingChildren |
                                                        GameObject::kDeactivatingComponents)) != 0;
}

// A null transform gives false, which lets SetParent pass a null new parent straight through.
inline bool IsBeingDestroyed(const Transform* transform)
{
    const GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return go != nullptr && go->IsDestroying();
}

// Removes the first match and keeps the order of the rest, since that order is the sibling order.
// A child that is not in the list leaves it unchanged.
void EraseChild(Transform::TransformComList& children, const Transform* child)
{
    for (size_t i = 0; i < children.size(); ++i)
    {
        if (children[i] == child)
        {
            children.erase(children.begin() + i);
            return;
        }
    }
}
} // namespace

// Replaces each null entry with its default, which keeps the table callable throughout. Passing an
// empty table therefore restores the behaviour without scenes.
void SetTransformSceneHooks(const TransformSceneHooks& hooks)
{
    gSceneHooks.getSceneForLoadedRoot = hooks.getSceneForLoadedRoot ? hooks.getSceneForLoadedRoot : &NoScene;
    gSceneHooks.getActiveScene = hooks.getActiveScene ? hooks.getActiveScene : &NoScene;
    gSceneHooks.addRootToScene = hooks.addRootToScene ? hooks.addRootToScene : &NoSceneRoot;
    gSceneHooks.removeRootFromScene = hooks.removeRootFromScene ? hooks.removeRootFromScene : &NoSceneRoot;
    gSceneHooks.getSceneCullingMask = hooks.getSceneCullingMask ? hooks.getSceneCullingMask : &AllScenesMask;
}

// Falls back from the given scene to the active one, and to all bits set when there is no active
// scene either.
uint64_t GetSceneCullingMaskOrActive(const VorlaScene* scene)
{
    if (scene == nullptr)
        scene = gSceneHooks.getActiveScene();
    return scene != nullptr ? gSceneHooks.getSceneCullingMask(*scene) : ~uint64_t(0);
}

// Divides by the length only when the squared length exceeds 1e-30, that is, a length above about
// 1e-15. A zero quaternion, or one holding NaN, fails the comparison and becomes identity, so no
// division by zero reaches the block.
Quaternionf NormalizeSafeRotation(const Quaternionf& q)
{
    const float sqr = Dot(q, q);
    if (sqr > 1e-30f)
        return q / std::sqrt(sqr);
    return Quaternionf::identity;
}

// Walks the subtree along the thread, starting at the node itself because deepChildCount includes
// it. Each node receives just the bits it has registered interest in. Nothing is queued here;
// callers do that when they want it.
void MarkSubtreeChanged(TransformAccess access, uint64_t systems)
{
    TransformHierarchy& h = *access.hierarchy;
    const uint32_t count = h.deepChildCount[access.index];
    uint64_t combined = 0;
    int32_t node = static_cast<int32_t>(access.index);
    for (uint32_t n = 0; n < count; ++n)
    {
        // With systems 0b0110 and an interest of 0b0011, the node gets 0b0010 added; bits set
        // earlier stay.
        const uint64_t bits = systems & h.interestedSystems[node];
        h.changedSystems[node] |= bits;
        combined |= bits;
        node = h.nextIndices[node];
    }
    // The block-wide OR lets a reader learn that something changed without visiting the nodes, so
    // it has to take in each bit set above.
    h.combinedChangedSystems |= combined;
}

// Gives a node the wanted world pose by solving for its local position, rotation and scale under
// its current parent. Position and rotation go first, because the scale is then measured along the
// axes of the new local rotation. The result is lossy: a node stores three scale factors, so any
// shear that the parent chain demands is dropped. Returns whether anything changed and does not
// queue.
bool SetGlobalMatrixLossy(TransformAccess access, const Vector3f& position, const Quaternionf& rotation,
                          const Matrix3x3f& worldScale)
{
    TransformHierarchy& h = *access.hierarchy;
    TransformTRS& trs = h.localTransforms[access.index];
    const int32_t parent = h.parentIndices[access.index];

    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    // Node 0 has no parent, so its world pose already is its local pose.
    if (access.index != 0 && parent >= 0)
        InverseTransformPositionAndRotation(TransformAccessReadOnly(&h, parent), localPosition, localRotation);
    localRotation = NormalizeSafeRotation(localRotation);
    const bool positionChanged = Changed(trs.t, localPosition);
    const bool rotationChanged = Changed(trs.q, localRotation);
    trs.t = localPosition;
    trs.q = localRotation;
    // Position systems are told even for a pure rotation, because turning a node moves its
    // descendants.
    if (positionChanged || rotationChanged)
        MarkSubtreeChanged(access, TRSMask(h, true, rotationChanged, false));

    // The parent's inverse rotation-and-scale, from the ancestors' inverses.
    Matrix3x3f parentInverse = Matrix3x3f::identity;
    if (access.index != 0)
    {
        // Climbs from the parent to the root. The world matrix is root * ... * grandparent *
        // parent, so its inverse starts with the parent's inverse and each further ancestor is
        // multiplied on the right.
        for (int32_t a = parent; a >= 0; a = h.parentIndices[a])
        {
            const TransformTRS& level = h.localTransforms[a];
            Matrix3x3f inverse = QuaternionToMatrix3(Conjugate(level.q));
            for (int c = 0; c < 3; ++c)
            {
                for (int r = 0; r < 3; ++r)
                {
                    const float s = level.s[r];
                    // Dividing row r by the scale of axis r puts the inverse scale to the left of
                    // the inverse rotation. An axis scaled to almost nothing cannot be inverted
                    // and contributes 0 instead of an infinite value, so a child under it gets no
                    // scale from that axis.
                    inverse.Get(r, c) *= std::fabs(s) < 1e-9f ? 0.0f : 1.0f / s;
                }
            }
            parentInverse = Multiply(parentInverse, inverse);
        }
    }
    // This is the rotation and scale the node needs below its parent. It uses the wanted world
    // rotation, not the local one just stored.
    const Matrix3x3f local = Multiply(Multiply(parentInverse, QuaternionToMatrix3(rotation)), worldScale);
    Matrix3x3f localRotationT = QuaternionToMatrix3(trs.q);
    localRotationT.Transpose();
    const Matrix3x3f scaleMatrix = Multiply(localRotationT, local);
    // Removing the local rotation leaves scale on the diagonal and shear beside it; the diagonal
    // alone is kept. Under an unrotated parent scaled by 2, a wanted world scale of 1 gives 0.5 on
    // each axis.
    const Vector3f scale(scaleMatrix.Get(0, 0), scaleMatrix.Get(1, 1), scaleMatrix.Get(2, 2));
    const bool scaleChanged = Changed(trs.s, scale);
    if (scaleChanged)
    {
        trs.s = scale;
        // The node's transform type is derived from its scale and must be refreshed whenever the
        // scale changes.
        TransformInternal::OnScaleChangedCalculateTransformType(access);
        MarkSubtreeChanged(access, TRSMask(h, true, true, true));
    }
    return positionChanged || rotationChanged || scaleChanged;
}

// Counts the ancestors, so a root has depth 0 and its direct child depth 1.
int GetTransformDepth(const Transform& transform)
{
    int depth = 0;
    for (const Transform* t = transform.GetParent(); t != nullptr; t = t->GetParent())
        ++depth;
    return depth;
}

// Climbs from a towards the root looking for b, so it is true when b is a itself or one of its
// ancestors. The argument order matters: a is the lower of the two.
bool IsChildOrSameTransform(const Transform& a, const Transform& b)
{
    for (const Transform* t = &a; t != nullptr; t = t->GetParent())
    {
        if (t == &b)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Object lifecycle

Transform::Transform(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_TransformData{nullptr, static_cast<uint32_t>(-1)}, m_LocalRotation(Quaternionf::identity),
      m_LocalPosition(Vector3f::zero), m_LocalScale(Vector3f::one), m_Children(label), m_Father(nullptr),
      m_Scene(nullptr)
{
    // The scene's root list links these nodes, and owner leads from a node back to its transform.
    m_SceneRootNode.owner = this;
}

Transform::~Transform()
{
}

// Remembers the answer for one type at a time and relies on HierarchyVersion to make it stale,
// which is why code here that edits the tree bumps the version. A failed search is stored as well,
// as a null component. The type must not be null.
Vorla::Component* Transform::QueryComponentByExactTypeCached(const Vorla::Type* type) const
{
    if (HasCurrentExactTypeAnswer(type))
        return m_ExactTypeAnswer.component;
    // The version first: a change during the search leaves the answer stale.
    m_ExactTypeAnswer.version = HierarchyVersion::Current();
    const GameObject* go = GetGameObjectPtr();
    m_ExactTypeAnswer.component = go != nullptr ? go->QueryComponentByExactType(type) : nullptr;
    m_ExactTypeAnswer.type = type;
    m_ExactTypeAnswer.typeIndex = type->GetRuntimeTypeIndex();
    return m_ExactTypeAnswer.component;
}

void Transform::RegisterMessageHandlers()
{
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<Transform>(), kDidAddComponent, &Transform::OnAddComponent,
                                    TypeOf<Vorla::Component>());
    handler.RegisterMessageCallback(TypeOf<Transform>(), kDidRemoveComponent, &Transform::OnRemoveComponent,
                                    TypeOf<Vorla::Component>());
}

void Transform::InitializeClass()
{
    RegisterMessageHandlers();
    // The handle test keeps a second call from registering the system again. It covers position,
    // rotation and scale, so the flag reacts to any change of the global pose.
    if (TransformChangeDispatch::gTransformChangeDispatch != nullptr && !gHasChangedDeprecatedSystem.IsValid())
    {
        gHasChangedDeprecatedSystem = Dispatch().RegisterPermanentInterestSystem(
            TypeOf<Transform>(), TransformChangeDispatch::kInterestedInGlobalPosition |
                                     TransformChangeDispatch::kInterestedInGlobalRotation |
                                     TransformChangeDispatch::kInterestedInGlobalScale);
        // The has-changed bit stays set until someone clears it, so it is registered as a bit that
        // does not cause queueing by itself.
        Dispatch().SetNonQueuingSystems(gHasChangedDeprecatedSystem.Mask());
    }
}

void Transform::CleanupClass()
{
    if (TransformChangeDispatch::gTransformChangeDispatch != nullptr)
    {
        Dispatch().SetNonQueuingSystems(0);
        Dispatch().UnregisterSystem(gHasChangedDeprecatedSystem);
    }
    // An invalid handle lets a later InitializeClass register the system anew.
    gHasChangedDeprecatedSystem = TransformChangeSystemHandle();
}

// Resets the stored fields alone. An existing block keeps its pose until AwakeFromLoad with
// kDefaultAwakeFromLoad copies the fields into it.
void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
}

void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Loading may have changed parents and children, so cached component answers are outdated
    // before anything below runs.
    HierarchyVersion::Bump();
    Super::AwakeFromLoad(mode);
    // The build starts at the root, so waking one transform gives the entire tree its block, and
    // the others find theirs ready.
    if (m_TransformData.hierarchy == nullptr)
        RebuildTransformHierarchy();

    // The block may be older than the values just loaded, so the stored fields overwrite its pose.
    // There is no comparison: the whole subtree is marked for position, rotation and scale even if
    // the values are equal.
    if (mode == kDefaultAwakeFromLoad)
    {
        TransformHierarchy& h = *m_TransformData.hierarchy;
        TransformTRS& trs = h.localTransforms[m_TransformData.index];
        trs.t = m_LocalPosition;
        trs.q = m_LocalRotation;
        trs.s = m_LocalScale;
        TransformInternal::OnScaleChangedCalculateTransformType(m_TransformData);
        MarkSubtreeChanged(m_TransformData, TRSMask(h, true, true, true));
        QueueIfChanged(h);
    }

    // Roots alone belong in a scene's list. The IsInList test keeps a second wake from linking the
    // node twice, and persistent objects or transforms without a game object stay out.
    if (!m_SceneRootNode.IsInList() && m_Father == nullptr && !IsPersistent() && GetGameObjectPtr() != nullptr)
    {
        if (VorlaScene* scene = gSceneHooks.getSceneForLoadedRoot())
            LinkAsSceneRoot(scene);
    }
}

void Transform::LinkAsSceneRoot(VorlaScene* scene)
{
    gSceneHooks.addRootToScene(*scene, *this);
}

// Takes the transform out of its scene's list before it goes away, since the list would otherwise
// keep pointing at it.
void Transform::MainThreadCleanup()
{
    if (m_Father == nullptr && m_SceneRootNode.IsInList() && m_Scene != nullptr)
        gSceneHooks.removeRootFromScene(*m_Scene, *this);
    // A block belongs to the transform at its node 0, and that one frees it; a child just drops
    // its access. The comparison with transforms[0] makes sure the node still stands for this
    // transform.
    if (m_TransformData.hierarchy != nullptr && m_TransformData.index == 0 &&
        m_TransformData.hierarchy->transforms[0] == this)
        TransformInternal::DestroyTransformHierarchy(m_TransformData.hierarchy);
    m_TransformData = TransformAccess{nullptr, static_cast<uint32_t>(-1)};
}

// ---------------------------------------------------------------------------
// Hierarchy block

void Transform::EnsureTransformHierarchyExists()
{
    if (m_TransformData.hierarchy == nullptr)
        RebuildTransformHierarchy();
}

// Lets const getters work on a transform without a block by building one on demand, which changes
// the access of the whole tree. The returned access is a snapshot: growing the block, rebuilding
// it or re-parenting makes it stale, so fetch it anew after such calls.
TransformAccess Transform::GetAccessEnsured() const
{
    if (m_TransformData.hierarchy == nullptr)
        const_cast<Transform*>(this)->RebuildTransformHierarchy();
    return m_TransformData;
}

// Makes room for n more nodes in the tree's block. With 6 nodes in use, a capacity of 8 and n = 3,
// 9 are needed and the block grows to 18; doubling keeps repeated additions from copying each
// time.
void Transform::EnsureCapacityIncrease(uint32_t n)
{
    EnsureTransformHierarchyExists();
    TransformHierarchy& h = *m_TransformData.hierarchy;
    const uint32_t needed = n + h.deepChildCount[0];
    if (h.capacity < needed)
        SetHierarchyCapacity(needed * 2);
}

// Moves the entire tree into a block of the given size, whichever of its nodes this is called on.
// The capacity must be enough for all nodes in use. Afterwards the old block is gone, so pointers
// into it and node indices taken earlier must not be used.
void Transform::SetHierarchyCapacity(uint32_t capacity)
{
    EnsureTransformHierarchyExists();
    TransformHierarchy* old = m_TransformData.hierarchy;
    if (capacity == old->capacity)
        return;
    Transform& root = *old->transforms[0];
    TransformHierarchy* h = TransformInternal::CreateTransformHierarchy(capacity, root.GetMemoryLabel());
    TransformInternal::CopyTransformSubhierarchy(*old, 0, *h, 0, 0, 0, false);
    // Must come before the old block is destroyed: until it has run, the transforms still point
    // into that block.
    UpdateTransformAccessors(*h, 0);
    TransformInternal::DestroyTransformHierarchy(old);
    QueueIfChanged(*h);
    DispatchHierarchyChange(TransformAccess{h, 0}, TransformHierarchyChangeDispatch::kHierarchyChangeAccess, true);
}

// Points the transforms of one subtree at their nodes in h and derives parentIndices from the
// m_Father links. The thread visits a parent before its children, so a father's index is already
// current when it is read. For the first node, m_Father must already be set and have its place in
// h.
void Transform::UpdateTransformAccessors(TransformHierarchy& h, int32_t firstNode)
{
    const uint32_t count = h.deepChildCount[firstNode];
    int32_t node = firstNode;
    for (uint32_t n = 0; n < count; ++n)
    {
        Transform* t = h.transforms[node];
        t->m_TransformData = TransformAccess{&h, static_cast<uint32_t>(node)};
        if (node == 0)
            h.parentIndices[node] = -1;
        else
        {
            Transform* father = t->m_Father;
            h.parentIndices[node] = father != nullptr ? static_cast<int32_t>(father->m_TransformData.index) : -1;
        }
        node = h.nextIndices[node];
    }
}

// Turns copied nodes into linked objects. The node data says who the parent is, while the order of
// the children is taken from the source objects. sourceTransforms is indexed by the clone's node
// and nodeMap by the source's node. The loop runs to the end of the thread, so the cloned nodes
// must be the last ones on it.
void Transform::InstantiateTransformSubhierarchyInternal(TransformHierarchy& h, Transform* const* sourceTransforms,
                                                         const int32_t* nodeMap, int32_t firstNode)
{
    HierarchyVersion::Bump();
    for (int32_t node = firstNode; node != -1; node = h.nextIndices[node])
    {
        Transform* clone = h.transforms[node];
        clone->m_TransformData = TransformAccess{&h, static_cast<uint32_t>(node)};
        const int32_t parent = h.parentIndices[node];
        clone->m_Father = parent >= 0 ? h.transforms[parent] : nullptr;
        const Transform& source = *sourceTransforms[node];
        clone->m_Children.clear();
        clone->m_Children.reserve(source.m_Children.size());
        // If a source child sits at node 7 and nodeMap[7] is 2, the clone's child is
        // h.transforms[2].
        for (const ImmediatePtr<Transform>& child : source.m_Children)
            clone->m_Children.push_back(h.transforms[nodeMap[child->m_TransformData.index]]);
    }
}

// Counts this transform and everything below it: a root with two children, one of which has a
// child, gives 4. It skips null children just as InitializeTransformHierarchyRecursive does; the
// two must agree, because the block is created with exactly this many nodes.
uint32_t Transform::CountNodesDeep() const
{
    uint32_t count = 1;
    for (const ImmediatePtr<Transform>& child : m_Children)
    {
        if (child != nullptr)
            count += child->CountNodesDeep();
    }
    return count;
}

// Builds one fresh block for the whole tree, always from the topmost ancestor, with the m_Father
// and m_Children links as the source. Nodes that already had a block keep their pose, change bits,
// interests and handles; the others start from their stored fields.
void Transform::RebuildTransformHierarchy()
{
    Transform* root = this;
    while (root->m_Father != nullptr)
        root = root->m_Father;
    const uint32_t n = root->CountNodesDeep();

    TransformHierarchy* oldRootHierarchy = root->m_TransformData.hierarchy;
    TransformHierarchy* h = TransformInternal::CreateTransformHierarchy(n, root->GetMemoryLabel());
    // The recursion numbers the nodes 0 to n - 1 depth first, so node n - 1 ends the thread. All
    // nodes are in use, hence the empty free list.
    h->nextIndices[n - 1] = -1;
    h->firstFree = -1;

    int counter = 0;
    dynamic_array<TransformHierarchy*> absorbed(kMemTempAlloc);
    // Old blocks are only collected during this walk, not freed, because nodes visited later still
    // copy their data out of them.
    root->InitializeTransformHierarchyRecursive(*h, counter, -1, oldRootHierarchy, absorbed);

    QueueIfChanged(*h);
    // The old blocks go: the root's own and those of subtrees that had their
    // own root and now live in this tree. A node of theirs that the children
    // lists no longer reach (a damaged file's repairs cut it out after a wake
    // had built the block) would keep pointing into a freed block; it keeps
    // its pose in its stored fields and gets a block of its own when next used.
    absorbed.push_back(oldRootHierarchy);
    for (TransformHierarchy* block : absorbed)
    {
        if (block == nullptr)
            continue;
        for (int32_t node = 0; node != -1; node = block->nextIndices[node])
        {
            Transform* left = block->transforms[node];
            // Transforms taken over by the new block already point at h, so only the ones left
            // behind match here.
            if (left->m_TransformData.hierarchy == block)
            {
                left->ApplyRuntimeToSerializedData();
                left->m_TransformData = TransformAccess{nullptr, static_cast<uint32_t>(-1)};
            }
        }
        TransformInternal::DestroyTransformHierarchy(block);
    }
    DispatchHierarchyChange(TransformAccess{h, 0}, TransformHierarchyChangeDispatch::kHierarchyChangeAccess, true);
}

// Places this transform at the next free number and then its children in order, which yields the
// depth-first numbering the thread relies on.
void Transform::InitializeTransformHierarchyRecursive(TransformHierarchy& h, int& nodeCounter, int32_t parentNode,
                                                     TransformHierarchy* rootBlock,
                                                     dynamic_array<TransformHierarchy*>& absorbed)
{
    const int32_t index = nodeCounter;
    const TransformAccess old = m_TransformData;
    // A subtree that was a tree of its own brings a block that nobody will use afterwards. Only
    // the transform at its node 0 reports it, and the root's own block is excluded because the
    // caller adds that one, so no block is listed twice.
    if (old.hierarchy != nullptr && old.hierarchy != rootBlock && old.index == 0 && old.hierarchy->transforms[0] == this)
        absorbed.push_back(old.hierarchy);
    h.parentIndices[index] = parentNode;
    h.transforms[index] = this;
    m_TransformData = TransformAccess{&h, static_cast<uint32_t>(index)};
    if (old.hierarchy != nullptr)
    {
        const TransformHierarchy& o = *old.hierarchy;
        h.localTransforms[index] = o.localTransforms[old.index];
        h.transformTypes[index] = o.transformTypes[old.index];
        h.changedSystems[index] = o.changedSystems[old.index];
        h.interestedSystems[index] = o.interestedSystems[old.index];
        h.hierarchyInterests[index] = o.hierarchyInterests[old.index];
        h.transformHandles[index] = o.transformHandles[old.index];
    }
    else
    {
        // No earlier block exists, so the pose comes from the stored fields. The node starts with
        // its has-changed bit set, so a new transform reports a change once.
        TransformTRS& trs = h.localTransforms[index];
        trs.t = m_LocalPosition;
        trs.tw = 0.0f;
        trs.q = m_LocalRotation;
        trs.s = m_LocalScale;
        trs.sw = 0.0f;
        h.transformTypes[index] = TransformInternal::CalculateTransformType(m_LocalScale);
        const uint64_t deprecated = gHasChangedDeprecatedSystem.Mask();
        h.changedSystems[index] = deprecated;
        h.interestedSystems[index] = deprecated;
        h.hierarchyInterests[index] = 0;
        h.transformHandles[index] = -1;
        // Needs m_TransformData and the interest entries written above, since it works on the node
        // in the new block.
        RegisterChangeSystemInterests();
    }
    h.combinedChangedSystems |= h.changedSystems[index];
    ++nodeCounter;
    for (const ImmediatePtr<Transform>& child : m_Children)
    {
        if (child != nullptr)
            child->InitializeTransformHierarchyRecursive(h, nodeCounter, index, rootBlock, absorbed);
    }
    // The counter has moved past all descendants by now. A node at index 1 with two leaf children
    // sees the counter at 4, giving 3: itself and the two children.
    h.deepChildCount[index] = static_cast<uint32_t>(nodeCounter - index);
}

// Dissolves the block of the entire tree, whichever node it is called on. Each transform saves its
// pose into its stored fields first, so the next use can rebuild the block without losing it,
// though change bits and interests are not saved.
void Transform::ClearTransformHierarchyAndApplyToSerializedData()
{
    // Kept in a local because the loop clears this transform's own access too.
    TransformHierarchy* h = m_TransformData.hierarchy;
    if (h == nullptr)
        return;
    for (int32_t node = 0; node != -1; node = h->nextIndices[node])
    {
        Transform* t = h->transforms[node];
        t->ApplyRuntimeToSerializedData();
        t->m_TransformData = TransformAccess{nullptr, static_cast<uint32_t>(-1)};
    }
    TransformInternal::DestroyTransformHierarchy(h);
}

// Puts this transform exactly where old was: the same slot among the siblings or scene roots, the
// same children and the same node. The block is not rebuilt, so indices held elsewhere stay valid.
// This transform's own access is overwritten, so it should come without a block of its own.
void Transform::TakePlaceOf(Transform& old)
{
    HierarchyVersion::Bump();
    old.EnsureTransformHierarchyExists();
    if (Transform* parent = old.m_Father)
    {
        // Replacing the entry in place keeps the sibling order and with it the order of the
        // thread.
        for (ImmediatePtr<Transform>& sibling : parent->m_Children)
        {
            if (sibling == &old)
                sibling = this;
        }
        m_Father = parent;
        old.m_Father = nullptr;
    }
    else if (old.m_SceneRootNode.IsInList())
    {
        // Takes over the list position by relinking the neighbours directly; going through the
        // scene hooks would not promise the same place among the roots.
        TransformSceneRootLink& link = old.m_SceneRootNode;
        m_SceneRootNode.prev = link.prev;
        m_SceneRootNode.next = link.next;
        link.prev->next = &m_SceneRootNode;
        link.next->prev = &m_SceneRootNode;
        link.prev = link.next = nullptr;
        m_Scene = old.m_Scene;
        old.m_Scene = nullptr;
    }

    m_Children.swap(old.m_Children);
    for (ImmediatePtr<Transform>& child : m_Children)
        child->m_Father = this;

    m_TransformData = old.m_TransformData;
    // The node must name its new owner, because walks over the block reach the objects through
    // transforms.
    m_TransformData.hierarchy->transforms[m_TransformData.index] = this;
    old.m_TransformData = TransformAccess{nullptr, static_cast<uint32_t>(-1)};
    ApplyRuntimeToSerializedData();
}

// Copies the live pose from the block into the stored fields. Without a block the fields are
// already the only pose, so they are left alone.
void Transform::ApplyRuntimeToSerializedData()
{
    if (m_TransformData.hierarchy == nullptr)
        return;
    const TransformTRS& trs = m_TransformData.hierarchy->localTransforms[m_TransformData.index];
    m_LocalPosition = trs.t;
    m_LocalRotation = trs.q;
    m_LocalScale = trs.s;
}

// ---------------------------------------------------------------------------
// Pose

Vector3f Transform::GetLocalPosition() const
{
    // While a block exists it holds the true pose and the stored fields may be out of date, so the
    // getters read the block.
    const TransformAccess a = GetAccessEnsured();
    return a.hierarchy->localTransforms[a.index].t;
}

Quaternionf Transform::GetLocalRotation() const
{
    const TransformAccess a = GetAccessEnsured();
    return a.hierarchy->localTransforms[a.index].q;
}

Vector3f Transform::GetLocalScale() const
{
    const TransformAccess a = GetAccessEnsured();
    return a.hierarchy->localTransforms[a.index].s;
}

Vector3f Transform::GetPosition() const
{
    return CalculateGlobalPosition(GetAccessEnsured());
}

Quaternionf Transform::GetRotation() const
{
    return CalculateGlobalRotation(GetAccessEnsured());
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    CalculateGlobalPositionAndRotation(GetAccessEnsured(), position, rotation);
}

Matrix3x3f Transform::GetWorldScale() const
{
    return CalculateGlobalScale(GetAccessEnsured());
}

Vector3f Transform::GetWorldScaleLossy() const
{
    return CalculateGlobalScaleLossy(GetAccessEnsured());
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    return CalculateGlobalMatrix(GetAccessEnsured());
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f m = CalculateGlobalMatrixInverse(GetAccessEnsured());
    // Sets the bottom row to exactly 0, 0, 0, 1, so callers can rely on an affine matrix whatever
    // the inverse left there.
    m.Get(3, 0) = 0.0f;
    m.Get(3, 1) = 0.0f;
    m.Get(3, 2) = 0.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    return CalculateGlobalMatrixNoScale(GetAccessEnsured());
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    return CalculateGlobalMatrixInverseNoScale(GetAccessEnsured());
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    return ::TransformPoint(GetAccessEnsured(), point);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    Vector3f p = point;
    InverseTransformPosition(GetAccessEnsured(), p);
    return p;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return ::TransformDirection(GetAccessEnsured(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return ::InverseTransformDirection(GetAccessEnsured(), direction, false);
}

// The flag is this node's bit in changedSystems; MarkSubtreeChanged sets it on descendants too, so
// moving a parent also raises it on the children.
bool Transform::GetHasChangedDeprecated() const
{
    const TransformAccess a = GetAccessEnsured();
    return (a.hierarchy->changedSystems[a.index] & gHasChangedDeprecatedSystem.Mask()) != 0;
}

// Affects this node only and queues nothing. Clearing leaves combinedChangedSystems alone, because
// other nodes of the block may still have the bit set.
void Transform::SetHasChangedDeprecated(bool changed)
{
    const TransformAccess a = GetAccessEnsured();
    const uint64_t bit = gHasChangedDeprecatedSystem.Mask();
    if (changed)
    {
        a.hierarchy->changedSystems[a.index] |= bit;
        a.hierarchy->combinedChangedSystems |= bit;
    }
    else
        a.hierarchy->changedSystems[a.index] &= ~bit;
}

// With queue false the bits stay in the block until QueueChanges, or a later queued change in the
// same tree, hands them over.
void Transform::MarkAndQueue(TransformAccess access, uint64_t systems, bool queue)
{
    MarkSubtreeChanged(access, systems);
    if (queue)
        QueueIfChanged(*access.hierarchy);
}

// Moving a node changes neither the rotation nor the scale of anything below it, so only position
// systems are marked. Writing an equal value marks nothing.
void Transform::SetLocalPosition(const Vector3f& position)
{
    const TransformAccess a = GetAccessEnsured();
    TransformTRS& trs = a.hierarchy->localTransforms[a.index];
    const bool changed = Changed(trs.t, position);
    trs.t = position;
    if (changed)
        MarkAndQueue(a, TRSMask(*a.hierarchy, true, false, false), true);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    const TransformAccess a = GetAccessEnsured();
    TransformTRS& trs = a.hierarchy->localTransforms[a.index];
    // Normalized before the comparison, so setting a scaled version of the present rotation need
    // not count as a change.
    const Quaternionf q = NormalizeSafeRotation(rotation);
    const bool changed = Changed(trs.q, q);
    trs.q = q;
    if (changed)
        MarkAndQueue(a, TRSMask(*a.hierarchy, true, true, false), true);
}

// Scale reaches furthest: it moves the descendants and is reported to rotation systems as well, so
// all three groups are marked.
void Transform::SetLocalScale(const Vector3f& scale)
{
    const TransformAccess a = GetAccessEnsured();
    TransformTRS& trs = a.hierarchy->localTransforms[a.index];
    const bool changed = Changed(trs.s, scale);
    trs.s = scale;
    TransformInternal::OnScaleChangedCalculateTransformType(a);
    if (changed)
        MarkAndQueue(a, TRSMask(*a.hierarchy, true, true, true), true);
}

// Writes the three parts together, so the subtree is walked and queued once instead of up to three
// times. The mask widens with what changed: position systems always, rotation systems for a
// rotation or scale change, scale systems for a scale change.
void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    const TransformAccess a = GetAccessEnsured();
    TransformHierarchy& h = *a.hierarchy;
    TransformTRS& trs = h.localTransforms[a.index];
    const Quaternionf q = NormalizeSafeRotation(rotation);
    const bool positionChanged = Changed(trs.t, position);
    const bool rotationChanged = Changed(trs.q, q);
    const bool scaleChanged = Changed(trs.s, scale);
    trs.t = position;
    trs.q = q;
    trs.s = scale;
    if (scaleChanged)
        TransformInternal::OnScaleChangedCalculateTransformType(a);
    if (positionChanged || rotationChanged || scaleChanged)
        MarkAndQueue(a, TRSMask(h, true, rotationChanged || scaleChanged, scaleChanged), true);
}

// Converts the world position into the parent's space and stores that. Under an unrotated,
// unscaled parent at x = 10, a world x of 12 is stored as 2. Whether anything changed is decided
// on the local value.
void Transform::SetWorldPosition(const Vector3f& position, bool queue)
{
    const TransformAccess a = GetAccessEnsured();
    TransformHierarchy& h = *a.hierarchy;
    Vector3f local = position;
    // Node 0 has the parent index -1, which must not be used to look up a node.
    if (a.index != 0)
        InverseTransformPosition(TransformAccessReadOnly(&h, h.parentIndices[a.index]), local);
    TransformTRS& trs = h.localTransforms[a.index];
    const bool changed = Changed(trs.t, local);
    trs.t = local;
    if (changed)
        MarkAndQueue(a, TRSMask(h, true, false, false), queue);
}

void Transform::SetWorldRotation(const Quaternionf& rotation, bool queue)
{
    const TransformAccess a = GetAccessEnsured();
    TransformHierarchy& h = *a.hierarchy;
    Quaternionf local = rotation;
    if (a.index != 0)
        InverseTransformRotation(TransformAccessReadOnly(&h, h.parentIndices[a.index]), local);
    // Normalized after the conversion, because that is the value the block keeps.
    local = NormalizeSafeRotation(local);
    TransformTRS& trs = h.localTransforms[a.index];
    const bool changed = Changed(trs.q, local);
    trs.q = local;
    if (changed)
        MarkAndQueue(a, TRSMask(h, true, true, false), queue);
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    SetWorldPosition(position, false);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    SetWorldRotation(rotation, false);
}

void Transform::SetPosition(const Vector3f& position)
{
    SetWorldPosition(position, true);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    SetWorldRotation(rotation, true);
}

// Converts both parts against the parent in one go and marks the subtree once, which saves a walk
// over two separate calls.
void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    const TransformAccess a = GetAccessEnsured();
    TransformHierarchy& h = *a.hierarchy;
    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    if (a.index != 0)
        InverseTransformPositionAndRotation(TransformAccessReadOnly(&h, h.parentIndices[a.index]), localPosition,
                                            localRotation);
    localRotation = NormalizeSafeRotation(localRotation);
    TransformTRS& trs = h.localTransforms[a.index];
    const bool positionChanged = Changed(trs.t, localPosition);
    const bool rotationChanged = Changed(trs.q, localRotation);
    trs.t = localPosition;
    trs.q = localRotation;
    if (positionChanged || rotationChanged)
        MarkAndQueue(a, TRSMask(h, true, rotationChanged, false), true);
}

// Marks the change but does not queue it, so a caller can make many edits and then call
// QueueChanges once. The extra systems are marked too, though only on nodes that are interested in
// them.
void Transform::SetLocalPositionWithoutNotification(const Vector3f& position, uint64_t extraSystems)
{
    const TransformAccess a = GetAccessEnsured();
    TransformTRS& trs = a.hierarchy->localTransforms[a.index];
    const bool changed = Changed(trs.t, position);
    trs.t = position;
    if (changed)
        MarkAndQueue(a, TRSMask(*a.hierarchy, true, false, false) | extraSystems, false);
}

void Transform::SetLocalRotationWithoutNotification(const Quaternionf& rotation, uint64_t extraSystems)
{
    const TransformAccess a = GetAccessEnsured();
    TransformTRS& trs = a.hierarchy->localTransforms[a.index];
    const Quaternionf q = NormalizeSafeRotation(rotation);
    const bool changed = Changed(trs.q, q);
    trs.q = q;
    if (changed)
        MarkAndQueue(a, TRSMask(*a.hierarchy, true, true, false) | extraSystems, false);
}

void Transform::SetLocalScaleWithoutNotification(const Vector3f& scale, uint64_t extraSystems)
{
    const TransformAccess a = GetAccessEnsured();
    TransformTRS& trs = a.hierarchy->localTransforms[a.index];
    const bool changed = Changed(trs.s, scale);
    trs.s = scale;
    TransformInternal::OnScaleChangedCalculateTransformType(a);
    if (changed)
        MarkAndQueue(a, TRSMask(*a.hierarchy, true, true, true) | extraSystems, false);
}

// Withholds new bits from the ignored systems, so a system can write a position without being told
// of its own change. Bits already pending for them are not cleared, and nothing is queued.
void Transform::SetLocalPositionIgnoringSpecificSystems(const Vector3f& position, uint64_t ignoredSystems)
{
    const TransformAccess a = GetAccessEnsured();
    TransformTRS& trs = a.hierarchy->localTransforms[a.index];
    const bool changed = Changed(trs.t, position);
    trs.t = position;
    if (changed)
        MarkAndQueue(a, TRSMask(*a.hierarchy, true, false, false) & ~ignoredSystems, false);
}

// Delivers what the variants without notification have marked. Without a block there is nothing
// marked, so none is built for it.
void Transform::QueueChanges()
{
    if (m_TransformData.hierarchy != nullptr)
        QueueIfChanged(*m_TransformData.hierarchy);
}

// ---------------------------------------------------------------------------
// Interests

void Transform::OnAddComponent(void* receiver, int, MessageData& data)
{
    Transform& self = *static_cast<Transform*>(receiver);
    Object* component = data.GetObject();
    // A transform without a block can skip this: building the block calls
    // RegisterChangeSystemInterests, which works out the interests afresh.
    if (self.m_TransformData.hierarchy != nullptr && component != nullptr &&
        TransformChangeDispatch::gTransformChangeDispatch != nullptr)
        Dispatch().AddPermanentInterests(self.m_TransformData, component->GetType());
}

void Transform::OnRemoveComponent(void* receiver, int, MessageData& data)
{
    Transform& self = *static_cast<Transform*>(receiver);
    Object* component = data.GetObject();
    if (self.m_TransformData.hierarchy != nullptr && component != nullptr &&
        TransformChangeDispatch::gTransformChangeDispatch != nullptr)
        Dispatch().RemovePermanentInterests(self.m_TransformData, component->GetType());
}

// Brings the node's interests in line with the object's type and components. It runs when a node
// is first created from stored fields, and the block must already be assigned.
void Transform::RegisterChangeSystemInterests()
{
    if (m_TransformData.hierarchy == nullptr)
        return;
    if (gTransformHierarchyChangeDispatch != nullptr && gRectTransformParentHierarchyChangeSystem >= 0)
    {
        // Counts derived types as rect transforms too. The interest is switched off as well as on,
        // and written only where it differs from the present state.
        const bool isRect = Is<UI::RectTransform>();
        if (gTransformHierarchyChangeDispatch->GetSystemInterested(m_TransformData,
                                                                   gRectTransformParentHierarchyChangeSystem) != isRect)
            gTransformHierarchyChangeDispatch->SetSystemInterested(m_TransformData,
                                                                   gRectTransformParentHierarchyChangeSystem, isRect);
    }
    if (TransformChangeDispatch::gTransformChangeDispatch != nullptr)
        Dispatch().RecalculatePermanentInterests(m_TransformData);
}

// ---------------------------------------------------------------------------
// Tree

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    // The own game object hears the message before those below it, parent before child all the way
    // down.
    SendToGameObject(*this, message, data);
    // Indexes and rereads the size each time, because a handler may change the child list while
    // the message is travelling and would invalidate an iterator.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i])
            child->BroadcastMessageAny(message, data);
    }
}

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return *t;
}

// Only roots are linked into a scene, so a child has to ask its root. A root outside any list
// gives null, whatever m_Scene holds.
VorlaScene* Transform::GetScene()
{
    if (m_SceneRootNode.IsInList())
        return m_Scene;
    Transform& root = GetRoot();
    return root.m_SceneRootNode.IsInList() ? root.m_Scene : nullptr;
}

// Returns end() when the child is missing; callers must test for it before erasing.
Transform::iterator Transform::Find(const Transform* child)
{
    for (iterator it = m_Children.begin(); it != m_Children.end(); ++it)
    {
        if (*it == child)
            return it;
    }
    return m_Children.end();
}

// Follows the last child down to the deepest level, which gives the final node of this subtree on
// the thread. A transform without children returns its own index. New children are inserted behind
// this node.
int32_t Transform::FindLastChildIndex() const
{
    const Transform* t = this;
    while (!t->m_Children.empty())
        t = t->m_Children.back();
    return static_cast<int32_t>(t->m_TransformData.index);
}

// Changes the links, the block, the change bits and the scene lists in that order, then reports
// whether the parent is now the wanted one. An unchanged parent counts as success. It refuses when
// either object is being destroyed, when either parent is busy activating, or when the new parent
// lies inside this subtree; nothing has been altered at that point.
bool Transform::SetParent(Transform* newParent, SetParentOption option)
{
    Transform* oldParent = m_Father;
    if (newParent == oldParent)
        return true;
    if (IsBeingDestroyed(this) || IsBeingDestroyed(newParent))
        return false;
    if (IsBusyActivating(oldParent) || IsBusyActivating(newParent))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                          GetInstanceID());
        return false;
    }
    // Accepting a descendant would close a loop, and the walks up to the root would never end.
    if (newParent != nullptr && IsChildOrSameTransform(*newParent, *this))
        return false;

    // Both blocks must exist before the first link changes, since the code below moves nodes
    // between blocks that match the old tree.
    EnsureTransformHierarchyExists();
    if (newParent != nullptr)
        newParent->EnsureTransformHierarchyExists();

    MessageData noData;
    // Sent while the old parent is still in place, so handlers see the state before the move.
    BroadcastMessageAny(kBeforeTransformParentChanged, noData);

    const bool keepWorld = (option & kSetParentKeepWorldPose) != 0;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    if (keepWorld)
    {
        // The world pose depends on the old ancestors, so it is taken before the subtree is
        // unlinked.
        CalculateGlobalPositionAndRotation(m_TransformData, worldPosition, worldRotation);
        worldScale = CalculateGlobalScale(m_TransformData);
    }
    // Exactly a rect transform: it also keeps its world rectangle.
    UI::RectTransform* rect = GetType() == TypeOf<UI::RectTransform>() ? static_cast<UI::RectTransform*>(this) : nullptr;
    Vector3f rectWorldPosition;
    Vector2f rectWorldSize;
    if (rect != nullptr)
        rect->GetWorldSpace(rectWorldPosition, rectWorldSize);

    // Has to precede FindLastChildIndex: when moving up to a grandparent, this transform may be
    // the last one on that branch, and the insertion point would fall inside the subtree being
    // cut.
    if (oldParent != nullptr)
        EraseChild(oldParent->m_Children, this);

    int32_t insertAfter = -1;
    if (newParent != nullptr)
    {
        // Within one block the nodes stay where they are and no room is needed. Otherwise the
        // target must take the whole subtree: 3 nodes joining 6 need 9, and a capacity of 8 then
        // grows to 18.
        if (oldParent == nullptr || oldParent->m_TransformData.hierarchy != newParent->m_TransformData.hierarchy)
        {
            const uint32_t needed =
                m_TransformData.hierarchy->deepChildCount[m_TransformData.index] +
                newParent->m_TransformData.hierarchy->deepChildCount[0];
            if (newParent->m_TransformData.hierarchy->capacity < needed)
                newParent->SetHierarchyCapacity(needed * 2);
        }
        // Looked up after any growth, which may renumber nodes, and before push_back, after which
        // the search would end in the moved subtree itself.
        insertAfter = newParent->FindLastChildIndex();
        newParent->m_Children.push_back(this);
    }
    // Must be set before UpdateTransformAccessors, which reads the new parent index through
    // m_Father.
    m_Father = newParent;
    HierarchyVersion::Bump();

    TransformHierarchy& oldH = *m_TransformData.hierarchy;
    const int32_t n = static_cast<int32_t>(m_TransformData.index);
    const int32_t last = TransformInternal::GetLastNodeOfSubtree(oldH, n);
    const int32_t count = static_cast<int32_t>(oldH.deepChildCount[n]);
    uint32_t kind = TransformHierarchyChangeDispatch::kHierarchyChangeParent;
    TransformAccess moved;

    // Same block: the run of nodes is cut out of the thread and put back behind insertAfter.
    // Indices do not change, so accesses held elsewhere stay valid and only the parent change is
    // reported.
    if (oldParent != nullptr && newParent != nullptr && &oldH == newParent->m_TransformData.hierarchy)
    {
        TransformInternal::CutThread(oldH, n, last);
        // The ancestors' counts decide how far subtree walks go, so the old chain loses the moved
        // nodes and the new chain gains them.
        TransformInternal::UpdateDeepChildCountUpwards(oldH, oldParent->m_TransformData.index, -count);
        TransformInternal::InsertTransformThreadAfter(oldH, insertAfter, n, last);
        TransformInternal::UpdateDeepChildCountUpwards(oldH, newParent->m_TransformData.index, count);
        UpdateTransformAccessors(oldH, n);
        moved = TransformAccess{&oldH, static_cast<uint32_t>(n)};
    }
    else if (oldParent != nullptr && newParent != nullptr)
    {
        // Different blocks: the subtree is copied over and its old nodes are released for reuse.
        // The old block lives on, because the rest of its tree still uses it.
        TransformHierarchy& newH = *newParent->m_TransformData.hierarchy;
        int32_t first, lastNew;
        // Copying comes first, while the old nodes are still threaded together as a subtree.
        TransformInternal::AddTransformSubhierarchy(oldH, n, newH, 0, 0, 0, false, first, lastNew);
        TransformInternal::CutThread(oldH, n, last);
        TransformInternal::PushThreadOntoFreeList(oldH, n, last);
        TransformInternal::UpdateDeepChildCountUpwards(oldH, oldParent->m_TransformData.index, -count);
        TransformInternal::InsertTransformThreadAfter(newH, insertAfter, first, lastNew);
        TransformInternal::UpdateDeepChildCountUpwards(newH, newParent->m_TransformData.index, count);
        UpdateTransformAccessors(newH, first);
        moved = TransformAccess{&newH, static_cast<uint32_t>(first)};
        // The nodes now live at other indices in another block, so holders of an access are told
        // that it is stale.
        kind |= TransformHierarchyChangeDispatch::kHierarchyChangeAccess;
    }
    else if (newParent == nullptr)
    {
        // Becoming a root: the subtree gets a block of its own with exactly count nodes, and its
        // first node becomes node 0.
        TransformHierarchy* newH = TransformInternal::CreateTransformHierarchy(count, GetMemoryLabel());
        TransformInternal::CopyTransformSubhierarchy(oldH, n, *newH, 0, 0, 0, false);
        TransformInternal::CutThread(oldH, n, last);
        TransformInternal::PushThreadOntoFreeList(oldH, n, last);
        TransformInternal::UpdateDeepChildCountUpwards(oldH, oldParent->m_TransformData.index, -count);
        UpdateTransformAccessors(*newH, 0);
        moved = TransformAccess{newH, 0};
        kind |= TransformHierarchyChangeDispatch::kHierarchyChangeAccess;
    }
    else
    {
        // A whole tree joins another one. Its block is emptied completely, so it is destroyed
        // instead of having nodes returned to a free list.
        TransformHierarchy& newH = *newParent->m_TransformData.hierarchy;
        int32_t first, lastNew;
        TransformInternal::AddTransformSubhierarchy(oldH, 0, newH, 0, 0, 0, false, first, lastNew);
        TransformInternal::InsertTransformThreadAfter(newH, insertAfter, first, lastNew);
        TransformInternal::UpdateDeepChildCountUpwards(newH, newParent->m_TransformData.index, count);
        // Redirects the moved transforms before their former block is freed.
        UpdateTransformAccessors(newH, first);
        TransformInternal::DestroyTransformHierarchy(&oldH);
        moved = TransformAccess{&newH, static_cast<uint32_t>(first)};
        kind |= TransformHierarchyChangeDispatch::kHierarchyChangeAccess;
    }

    if (TransformChangeDispatch::gTransformChangeDispatch != nullptr)
    {
        // Marks position, rotation and scale without comparing, because new ancestors can change
        // any of them, together with the systems that follow parent changes.
        MarkSubtreeChanged(moved, Dispatch().GetChangeMaskForInterest(
                                      TransformChangeDispatch::kInterestedInGlobalPosition |
                                      TransformChangeDispatch::kInterestedInGlobalRotation |
                                      TransformChangeDispatch::kInterestedInGlobalScale |
                                      TransformChangeDispatch::kInterestedInParent));
        QueueIfChanged(*moved.hierarchy);
    }

    if (keepWorld)
    {
        // Works on moved, the node's place after the move. Without the keep-world option the local
        // pose stays as it was and the world pose follows the new parent.
        SetGlobalMatrixLossy(moved, worldPosition, worldRotation, worldScale);
        if (rect != nullptr)
            rect->SetWorldSpace(rectWorldPosition, rectWorldSize, true);
    }

    // The world pose may have been restored since the block was last queued, so it is offered
    // again.
    QueueIfChanged(*moved.hierarchy);
    DispatchHierarchyChange(moved, kind, true);
    if (oldParent != nullptr)
        DispatchHierarchyChange(oldParent->m_TransformData, TransformHierarchyChangeDispatch::kHierarchyChangeChildren,
                                false);
    if (newParent != nullptr)
        DispatchHierarchyChange(newParent->m_TransformData, TransformHierarchyChangeDispatch::kHierarchyChangeChildren,
                                false);

    if (GameObject* go = GetGameObjectPtr())
        go->TransformParentHasChanged();

    // Handlers run from here on, after links, block and pose are complete, so they see the
    // finished tree. The moved subtree hears of its new parent first, then the old and the new
    // parent of their changed children.
    BroadcastMessageAny(kTransformParentChanged, noData);
    if (oldParent != nullptr)
        SendToGameObject(*oldParent, kTransformChildrenChanged, noData);
    if (newParent != nullptr)
        SendToGameObject(*newParent, kTransformChildrenChanged, noData);

    // A former root now sits below another transform and must leave the scene's root list.
    if (oldParent == nullptr)
    {
        if (m_SceneRootNode.IsInList() && m_Scene != nullptr)
            gSceneHooks.removeRootFromScene(*m_Scene, *this);
    }
    else if (newParent == nullptr)
    {
        // A transform released to the top level stays in the scene it was in, found through the
        // old parent's root; the active scene serves when that root is in none.
        Transform& oldRoot = oldParent->GetRoot();
        VorlaScene* scene = oldRoot.m_SceneRootNode.IsInList() ? oldRoot.m_Scene : nullptr;
        if (scene == nullptr)
            scene = gSceneHooks.getActiveScene();
        // m_Father is read again because the handlers called above may have given this transform a
        // parent.
        if (m_Father == nullptr && scene != nullptr && !IsPersistent())
            LinkAsSceneRoot(scene);
    }
    return true;
}

// Unhooks a transform from its parent. In destroy mode its nodes are also returned to the block
// and the parent is notified; in other modes only the child list changes and the nodes stay on the
// thread.
void Transform::RemoveFromParent(RemoveFromParentMode mode)
{
    TransformHierarchy* h = m_TransformData.hierarchy;
    // Sent first, while the nodes are still linked and listeners can still read them.
    if (mode == kRemoveFromParentDestroy && h != nullptr)
        DispatchHierarchyChange(m_TransformData, TransformHierarchyChangeDispatch::kHierarchyChangeDestroy, true);
    if (h != nullptr)
        TransformInternal::FreeTransformHandles(*h, m_TransformData.index);

    Transform* parent = m_Father;
    if (parent == nullptr)
        return;
    // m_Father outlives the removal: a second call must not cut the nodes again.
    iterator found = parent->Find(this);
    if (found == parent->m_Children.end())
        return;
    parent->m_Children.erase(found);
    // Bumped only when a child was really removed, so a repeated call leaves cached answers valid.
    HierarchyVersion::Bump();
    if (mode == kRemoveFromParentDestroy && h != nullptr)
    {
        const int32_t n = static_cast<int32_t>(m_TransformData.index);
        const int32_t last = TransformInternal::GetLastNodeOfSubtree(*h, n);
        const int32_t count = static_cast<int32_t>(h->deepChildCount[n]);
        TransformInternal::CutThread(*h, n, last);
        TransformInternal::PushThreadOntoFreeList(*h, n, last);
        TransformInternal::UpdateDeepChildCountUpwards(*h, parent->m_TransformData.index, -count);
        DispatchHierarchyChange(parent->m_TransformData, TransformHierarchyChangeDispatch::kHierarchyChangeChildren,
                                false);
        MessageData noData;
        SendToGameObject(*parent, kTransformChildrenChanged, noData);
    }
}

// Moves this transform within its parent's child list and moves its nodes on the thread to match.
// The index is the position in the finished list: A moved to 2 in A B C D gives B C A D. Roots and
// negative indices are ignored.
void Transform::SetSiblingIndexInternal(int index, bool notify)
{
    Transform* parent = m_Father;
    if (parent == nullptr || index < 0)
        return;
    TransformComList& siblings = parent->m_Children;
    const int count = static_cast<int>(siblings.size());
    if (index < count && siblings[index] == this)
        return;
    // Clamped because the list is one shorter after the erase: index 9 among 4 children becomes 3,
    // the end.
    const int target = std::min(index, count - 1);
    EraseChild(siblings, this);
    siblings.insert(siblings.begin() + target, 1, ImmediatePtr<Transform>(this));
    HierarchyVersion::Bump();

    TransformHierarchy* h = m_TransformData.hierarchy;
    if (h != nullptr)
    {
        const int32_t n = static_cast<int32_t>(m_TransformData.index);
        const int32_t last = TransformInternal::GetLastNodeOfSubtree(*h, n);
        TransformInternal::CutThread(*h, n, last);
        // The first child follows the parent's own node; any other follows the last node of the
        // sibling before it, descendants included. Inserting right behind that sibling's own node
        // would split its subtree. The counts need no update, as the ancestors stay the same.
        const int32_t after = target == 0 ? static_cast<int32_t>(parent->m_TransformData.index)
                                          : TransformInternal::GetLastNodeOfSubtree(
                                                *h, siblings[target - 1]->m_TransformData.index);
        TransformInternal::InsertTransformThreadAfter(*h, after, n, last);
    }

    // Without notify the order still changes, but no system or game object is told. Without a
    // block the message to the parent is still sent.
    if (notify)
    {
        if (h != nullptr)
        {
            DispatchHierarchyChange(parent->m_TransformData, TransformHierarchyChangeDispatch::kHierarchyChangeChildren,
                                    false);
            if (TransformChangeDispatch::gTransformChangeDispatch != nullptr)
                MarkAndQueue(m_TransformData,
                             Dispatch().GetChangeMaskForInterest(TransformChangeDispatch::kInterestedInSiblingOrder),
                             true);
        }
        MessageData noData;
        SendToGameObject(*parent, kTransformChildrenChanged, noData);
    }
}

VORLA_IMPLEMENT_REGISTER_CLASS(Transform, 4, "", kHasInitializeAndCleanupClass)

// ---------------------------------------------------------------------------
// Load repairs

namespace
{
bool IsRectTransform(const Transform& t)
{
    return t.Is<UI::RectTransform>();
}

// The block is dissolved from its node 0 and the poses go into the stored fields. A transform
// without a block is left as it is.
void ClearHierarchyOf(Transform& t)
{
    if (TransformHierarchy* h = t.GetTransformHierarchy())
        h->transforms[0]->ClearTransformHierarchyAndApplyToSerializedData();
}
} // namespace

// Hands the source's place in the tree, its scene and its children to the destination, leaving the
// source unlinked for the caller to destroy. Links are edited directly and no parent messages are
// sent. With copyLocalValues the source's local pose moves over as well.
void MergeTransformComponents(Transform& source, Transform& destination, bool copyLocalValues)
{
    HierarchyVersion::Bump();
    // Read before any link is cut, since afterwards the climb from source or destination could end
    // at a different root. Null means the transform was itself at the top.
    Transform* sourceRoot = source.GetParent() != nullptr ? &source.GetRoot() : nullptr;
    Transform* destinationRoot = destination.GetParent() != nullptr ? &destination.GetRoot() : nullptr;
    // The edits below touch links only, not threads or counts, so both blocks are dissolved first
    // and rebuilt at the end. This also brings the stored fields read next up to date.
    ClearHierarchyOf(source);
    ClearHierarchyOf(destination);
    const Vector3f position = source.GetSerializedLocalPosition();
    const Quaternionf rotation = source.GetSerializedLocalRotation();
    const Vector3f scale = source.GetSerializedLocalScale();

    // A destination under a parent is in its parent's scene and no root of
    // any: linked as one it would stay in the list when its parent's
    // hierarchy is destroyed, and the list would point at a freed transform.
    VorlaScene* sourceScene = source.GetScene();
    if (sourceScene != nullptr && sourceScene != destination.GetScene() && destination.GetParent() == nullptr)
    {
        if (destination.IsSceneRoot() && destination.GetSceneInternal() != nullptr)
            gSceneHooks.removeRootFromScene(*destination.GetSceneInternal(), destination);
        gSceneHooks.addRootToScene(*sourceScene, destination);
    }

    if (Transform* parent = source.GetParent())
    {
        source.SetParentInternal(nullptr);
        Transform::TransformComList& siblings = parent->GetChildrenInternal();
        // A destination that has a parent keeps it, and the source's entry is simply dropped.
        // Otherwise the destination leaves its scene's root list and takes the source's slot,
        // which preserves the sibling order.
        if (destination.GetParent() != nullptr)
            EraseChild(siblings, &source);
        else
        {
            if (destination.IsSceneRoot() && destination.GetSceneInternal() != nullptr)
                gSceneHooks.removeRootFromScene(*destination.GetSceneInternal(), destination);
            for (ImmediatePtr<Transform>& sibling : siblings)
            {
                if (sibling == &source)
                    sibling = &destination;
            }
            destination.SetParentInternal(parent);
        }
    }

    Transform::TransformComList& children = source.GetChildrenInternal();
    for (ImmediatePtr<Transform>& child : children)
    {
        // Null entries and children the destination already lists are passed over, so no child
        // appears twice.
        if (child == nullptr || destination.Find(child) != destination.GetChildrenInternal().end())
            continue;
        destination.GetChildrenInternal().push_back(child);
        child->SetParentInternal(&destination);
    }
    children.clear();

    // Rebuilt from the finished links, before the pose setters below write into the block.
    destination.RebuildTransformHierarchy();
    // The former roots lost their blocks too. If they belong to the tree just rebuilt this does
    // nothing; otherwise their separate trees get new blocks.
    if (sourceRoot != nullptr)
        sourceRoot->EnsureTransformHierarchyExists();
    if (destinationRoot != nullptr)
        destinationRoot->EnsureTransformHierarchyExists();

    if (copyLocalValues)
    {
        destination.SetLocalPositionWithoutNotification(position);
        destination.SetLocalRotationWithoutNotification(rotation);
        destination.SetLocalScaleWithoutNotification(scale);
        // A rect transform also keeps an anchored position, so it receives the x and y of the
        // copied position.
        if (IsRectTransform(destination))
            static_cast<UI::RectTransform&>(destination).SetAnchoredPositionWithoutNotification(
                Vector2f(position.x, position.y));
    }
}

// Leaves the game object with one transform, placed first among its components. Returns true when
// it had exactly one, or none and one was added; returns false when duplicates were found, whether
// merged or, on a persistent object, left untouched.
bool EnsureUniqueTransform(GameObject& go)
{
    int count = 0;
    Transform* chosen = nullptr;
    bool mergedDifferentClasses = false;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Vorla::Component* component = go.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->Is<Transform>())
            continue;
        Transform* t = static_cast<Transform*>(component);
        ++count;
        if (chosen == nullptr)
        {
            chosen = t;
            continue;
        }
        if (go.IsPersistent())
            return false;
        // Between equal types the earlier one wins and keeps its own pose. Once a pair of
        // different classes has been merged, further transforms are folded in the same way,
        // without overwriting the pose already taken over.
        if (t->GetType() == chosen->GetType() || mergedDifferentClasses)
        {
            MergeTransformComponents(*t, *chosen, false);
            go.RemoveComponentAtIndex(i);
            DestroySingleObject(t);
        }
        else if (IsRectTransform(*chosen))
        {
            // The rect transform is kept, but it takes the pose of the other one.
            mergedDifferentClasses = true;
            MergeTransformComponents(*t, *chosen, true);
            go.RemoveComponentAtIndex(i);
            DestroySingleObject(t);
        }
        else
        {
            // The later transform takes over the place, children and pose of the chosen one, and
            // becomes the chosen one for the rest of the loop.
            mergedDifferentClasses = true;
            MergeTransformComponents(*chosen, *t, true);
            // Looked up by pointer, because the chosen transform sits somewhere before i, not at
            // i.
            go.RemoveComponentAtIndex(go.GetComponentIndex(chosen));
            DestroySingleObject(chosen);
            chosen = t;
        }
        // One entry at or before i is gone: the next one is now at i.
        --i;
    }

    if (chosen == nullptr)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", go.GetInstanceID());
        chosen = static_cast<Transform*>(
            Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, go.GetMemoryLabel(), kCreateObjectDefault));
        // The new transform starts from the identity pose, as no loaded values exist for it.
        chosen->Reset();
        go.AddComponentInternal(chosen);
        count = 1;
    }

    // Moves the entry to the front and keeps the order of the others: [A, Transform, B] becomes
    // [Transform, A, B]. The pair is copied before the erase, which would otherwise invalidate it.
    const int index = go.GetComponentIndex(chosen);
    if (index > 0)
    {
        GameObject::Container& components = go.GetComponentContainerInternal();
        const GameObject::ComponentPair pair = components[index];
        components.erase(components.begin() + index);
        components.insert(components.begin(), 1, pair);
    }
    return count == 1;
}
