#pragma once
// The component every game object carries: its place in the tree of
// transforms and its local position, rotation and scale. While the transform
// has a hierarchy block its node holds the pose; the stored fields are the
// pose only before that (while loading) and are refreshed on demand.
// Main thread only; job code reads the block through TransformAccessReadOnly.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

struct MessageIdentifier;
struct MessageData;
class VorlaScene;
class Transform;

// Links a root transform into its scene's list of roots.
struct TransformSceneRootLink
{
    TransformSceneRootLink* prev = nullptr;
    TransformSceneRootLink* next = nullptr;
    Transform* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
};

class Transform : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(Transform, Vorla::Component)
    VORLA_DECLARE_SERIALIZE_OBJECT(Transform)
public:
    typedef dynamic_array<ImmediatePtr<Transform>> TransformComList;
    typedef TransformComList::iterator iterator;

    enum SetParentOption
    {
        kSetParentKeepWorldPose = 1,
        kSetParentKeepLocalPose = 2,
    };
    enum RemoveFromParentMode
    {
        kRemoveFromParentDefault = 0,
        kRemoveFromParentDestroy = 1,
    };

    static void InitializeClass();
    static void CleanupClass();
    // The add- and remove-component handlers (part of the class start-up).
    static void RegisterMessageHandlers();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    // Repairs after loading: non-finite pose, rotation length, children lists.
    void CheckConsistency() override;
    // Nothing for a plain transform; the rect transform overrides it.
    virtual void ResetReplacement() {}

    // The node; null hierarchy and index -1 until a block exists.
    TransformAccess GetTransformAccess() const { return m_TransformData; }
    TransformHierarchy* GetTransformHierarchy() const { return m_TransformData.hierarchy; }
    bool HasTransformHierarchy() const { return m_TransformData.hierarchy != nullptr; }
    void EnsureTransformHierarchyExists();
    // Grows the block to twice (n + the tree's node count) when it has no room for n more.
    void EnsureCapacityIncrease(uint32_t n);
    // A compact copy of the tree in a block of the given capacity.
    void SetHierarchyCapacity(uint32_t capacity);
    // Points the run's transforms at their nodes and refreshes the parent indices.
    static void UpdateTransformAccessors(TransformHierarchy& hierarchy, int32_t firstNode);
    // For cloning: sourceTransforms[node] is the source of each node's clone,
    // nodeMap maps a source node index to the clone's node index.
    static void InstantiateTransformSubhierarchyInternal(TransformHierarchy& hierarchy, Transform* const* sourceTransforms,
                                                         const int32_t* nodeMap, int32_t firstNode);
    void RebuildTransformHierarchy();
    uint32_t CountNodesDeep() const;
    void ClearTransformHierarchyAndApplyToSerializedData();
    // This new transform takes the old one's place: its parent's child slot or
    // its place among the scene roots, its children and its hierarchy node,
    // whose pose it stores. The old one is left detached, without a node.
    void TakePlaceOf(Transform& old);
    void ApplyRuntimeToSerializedData();
    // The children and parent references of the stored form.
    template<class TransferFunction>
    void CompleteTransformTransfer(TransferFunction& transfer);

    // Local pose.
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    // World pose, computed by walking the parents.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Matrix3x3f GetWorldScale() const;
    Vector3f GetWorldScaleLossy() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    void GetLocalToWorldMatrix(Matrix4x4f& out) const { out = GetLocalToWorldMatrix(); }
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;

    bool GetHasChangedDeprecated() const;
    void SetHasChangedDeprecated(bool changed);

    // Setters that mark the changed subtree and queue the hierarchy.
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);

    // Setters that only mark; the caller queues later (QueueChanges).
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    void SetLocalPositionWithoutNotification(const Vector3f& position, uint64_t extraSystems = 0);
    void SetLocalRotationWithoutNotification(const Quaternionf& rotation, uint64_t extraSystems = 0);
    void SetLocalScaleWithoutNotification(const Vector3f& scale, uint64_t extraSystems = 0);
    void SetLocalPositionIgnoringSpecificSystems(const Vector3f& position, uint64_t ignoredSystems);
    void QueueChanges();

    // Tree. SetParent is true when the parent is (now) the given one.
    bool SetParent(Transform* parent, SetParentOption option = kSetParentKeepWorldPose);
    void RemoveFromParent(RemoveFromParentMode mode);
    void SetSiblingIndexInternal(int index, bool notify);
    // To the game object, then to each child's subtree in children order.
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);
    Transform* GetParent() const { return m_Father; }
    Transform& GetRoot();
    VorlaScene* GetScene();
    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index]; }
    TransformComList& GetChildrenInternal() { return m_Children; }
    const TransformComList& GetChildrenInternal() const { return m_Children; }
    void SetParentInternal(Transform* parent) { m_Father = parent; }
    iterator Find(const Transform* child);
    // Node index of the last transform of the subtree in pre-order.
    int32_t FindLastChildIndex() const;

    // Change interests.
    static void OnAddComponent(void* receiver, int messageID, MessageData& data);
    static void OnRemoveComponent(void* receiver, int messageID, MessageData& data);
    void RegisterChangeSystemInterests();

    // Stored fields (the pose while no block exists).
    const Vector3f& GetSerializedLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetSerializedLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetSerializedLocalScale() const { return m_LocalScale; }
    void SetSerializedLocalPose(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
    {
        m_LocalPosition = position;
        m_LocalRotation = rotation;
        m_LocalScale = scale;
    }

    // What the game object's exact-type query answers for the type (null
    // without a game object), remembered for one type until any component
    // list or component's game object changes. Jobs may ask it for the nodes
    // they hold: it writes only the remembered answer.
    Vorla::Component* QueryComponentByExactTypeCached(const Vorla::Type* type) const;
    struct ExactTypeAnswer
    {
        uint64_t version = 0;
        const Vorla::Type* type = nullptr;
        Vorla::Component* component = nullptr;
        uint32_t typeIndex = 0;
    };
    // For fetching the remembered answer ahead.
    const void* GetExactTypeAnswerAddressInternal() const { return &m_ExactTypeAnswer; }
    // Whether the answer for the type is remembered and still current.
    bool HasCurrentExactTypeAnswer(const Vorla::Type* type) const
    {
        return m_ExactTypeAnswer.version == HierarchyVersion::Current() &&
               m_ExactTypeAnswer.type == type && m_ExactTypeAnswer.typeIndex == type->GetRuntimeTypeIndex();
    }

    // Scene roots.
    TransformSceneRootLink& GetSceneRootLink() { return m_SceneRootNode; }
    bool IsSceneRoot() const { return m_SceneRootNode.IsInList(); }
    VorlaScene* GetSceneInternal() const { return m_Scene; }
    void SetSceneInternal(VorlaScene* scene) { m_Scene = scene; }

private:
    // rootBlock: the root's old block; absorbed collects other old blocks whose root joined this tree.
    void InitializeTransformHierarchyRecursive(TransformHierarchy& hierarchy, int& nodeCounter, int32_t parentNode,
                                               TransformHierarchy* rootBlock, dynamic_array<TransformHierarchy*>& absorbed);
    TransformAccess GetAccessEnsured() const;
    void MarkAndQueue(TransformAccess access, uint64_t systems, bool queue);
    // World setters; mark, and queue when asked, only on a change.
    void SetWorldPosition(const Vector3f& position, bool queue);
    void SetWorldRotation(const Quaternionf& rotation, bool queue);
    void LinkAsSceneRoot(VorlaScene* scene);
    void DropBareTransformsOf(GameObject& gameObject);

    TransformAccess m_TransformData;
    // Beside the node, on the line a job reaches the transform by.
    mutable ExactTypeAnswer m_ExactTypeAnswer;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    TransformComList m_Children;
    ImmediatePtr<Transform> m_Father;
    TransformSceneRootLink m_SceneRootNode;
    VorlaScene* m_Scene;
};

void RegisterClass_Transform();

// Marks the node and its subtree: changed bits gain mask & interested.
void MarkSubtreeChanged(TransformAccess access, uint64_t systems);
// Places the node at a world position, rotation and world scale matrix (as
// GetWorldScale returns it); the scale keeps only the diagonal. True when
// anything changed. Marks only.
bool SetGlobalMatrixLossy(TransformAccess access, const Vector3f& position, const Quaternionf& rotation,
                          const Matrix3x3f& worldScale);
// Unit length, or the identity for a near-zero quaternion.
Quaternionf NormalizeSafeRotation(const Quaternionf& q);

int GetTransformDepth(const Transform& transform);
// True when a is b or b is an ancestor of a.
bool IsChildOrSameTransform(const Transform& a, const Transform& b);

// Change systems of the transform code; -1 until registered.
extern TransformChangeSystemHandle gHasChangedDeprecatedSystem;
extern TransformChangeSystemHandle gRectTransformGlobalTChangeSystem;
extern TransformHierarchyChangeSystemHandle gRectTransformParentHierarchyChangeSystem;

// What transforms ask of the scene manager, which installs itself. Until
// then there are no scenes: new roots are linked nowhere.
struct TransformSceneHooks
{
    // The top of the stack of integrating scenes, else the active scene; null for none.
    VorlaScene* (*getSceneForLoadedRoot)();
    VorlaScene* (*getActiveScene)();
    void (*addRootToScene)(VorlaScene& scene, Transform& root);
    void (*removeRootFromScene)(VorlaScene& scene, Transform& root);
    uint64_t (*getSceneCullingMask)(const VorlaScene& scene);
};
void SetTransformSceneHooks(const TransformSceneHooks& hooks);
// The culling mask of the scene, else of the active scene; all bits when
// there is neither.
uint64_t GetSceneCullingMaskOrActive(const VorlaScene* scene);

// Load repairs of a game object's transforms: surplus ones merged (a rect
// transform survives a plain one), a missing one added, the survivor moved to
// position 0. True when the object had exactly one transform.
bool EnsureUniqueTransform(GameObject& gameObject);
void MergeTransformComponents(Transform& source, Transform& destination, bool copyLocalValues);
