/*
 * Clones engine objects in stages: fresh objects are produced and paired by instance ID, stored
 * fields are copied through an in-memory write and read, references are redirected, and the clones
 * are awoken. CollectAndProduceClonedIsland fills the TempRemapTable, which CloneObjectImpl then
 * uses both as its work list and to redirect references. AwakeAndActivateClonedObjects walks the
 * same table to find what to wake. CloneObject runs all the stages itself, while InstantiateObject
 * stops before the awake, so its caller has to pass the table on.
 */
#include "Runtime/Misc/CloneObject.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

#include <string>

namespace
{
void (*s_CopyScriptingData)(Object&, Object&) = nullptr;

// Ownership fields are left out of the copies; the read also marks the data
// as coming from a clone of a live object.
const uint32_t kCloneWriteFlags = kIgnoreOwnershipFields;
const uint32_t kCloneReadFlags = kIgnoreOwnershipFields | 0x80u | (1u << 28);
const size_t kCloneBlockSize = 256;

// Maps a reference into the island to its clone and leaves a reference to anything else as it was,
// so outside objects stay shared with the source. With 100 -> -40 in the table, a reference to 100
// becomes -40 and one to 500 stays 500. Holds the table by reference, so the table has to outlive
// it.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        TempRemapTable::const_iterator found = m_Table.find(instanceID);
        return found != m_Table.end() ? found->second : instanceID;
    }

private:
    const TempRemapTable& m_Table;
};

// Appends without keeping the order, so the table can be searched only after sort_clear_duplicates
// has run.
void AddPair(TempRemapTable& table, const Object& source, const Object& clone)
{
    table.push_unsorted(source.GetInstanceID(), clone.GetInstanceID());
}

// A new game object with the source's properties and a clone of each of its
// components, in the same order.
GameObject& CloneGameObjectAndComponents(GameObject& source, TempRemapTable& table)
{
    GameObject* clone = static_cast<GameObject*>(
        Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    AddPair(table, source, *clone);
    source.CopyProperties(*clone);

    GameObject::Container& components = clone->GetComponentContainerInternal();
    // Sized up front and filled by index, so component i of the clone matches component i of the
    // source. CloneTransformHierarchy relies on this to find the cloned transform.
    components.resize_initialized(source.GetComponentCount());
    for (int i = 0; i < source.GetComponentCount(); ++i)
    {
        Vorla::Component& sourceComponent = source.GetComponentAtIndex(i);
        Vorla::Component* componentClone = static_cast<Vorla::Component*>(ProduceClone(sourceComponent));
        components[i].SetComponentPtr(componentClone);
        // Set by hand, because the later write and read leave out the ownership fields.
        componentClone->SetGameObjectInternal(clone);
        AddPair(table, sourceComponent, *componentClone);
    }
    return *clone;
}

// Copies the game-object tree below `sourceTransform` (itself included) as
// one block, below `parent` when given, producing every game object and
// component of it.
void CloneTransformHierarchy(Transform& sourceTransform, Transform* parent, TempRemapTable& table)
{
    sourceTransform.EnsureTransformHierarchyExists();
    // Counts the transform itself, so a root with two leaf children gives 3.
    const uint32_t n = sourceTransform.GetTransformHierarchy()->deepChildCount[sourceTransform.GetTransformAccess().index];

    TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
    const uint64_t interestMask = dispatch != nullptr ? dispatch->GetCloneChangeSystemInterestsMask() : 0;
    const uint64_t extraChanged = dispatch != nullptr ? dispatch->GetCloneChangeSystemChangesMask() : 0;
    const uint32_t hierarchyMask =
        dispatch != nullptr ? static_cast<uint32_t>(dispatch->GetCloneHierarchyChangeSystemInterestsMask()) : 0;

    // These values fit a clone that becomes a root: its nodes take the indices 0 to n - 1 of a new
    // block and the first has no parent. Below a parent, the nodes join the parent's block and
    // first and last come from AddTransformSubhierarchy.
    TransformHierarchy* destination = nullptr;
    int32_t first = 0;
    int32_t last = static_cast<int32_t>(n) - 1;
    int32_t parentNode = -1;
    int32_t parentLastChild = -1;
    if (parent != nullptr)
    {
        parent->EnsureTransformHierarchyExists();
        // May move the block, and the source with it when they share one.
        parent->EnsureCapacityIncrease(n);
        parentLastChild = parent->FindLastChildIndex();
        parentNode = static_cast<int32_t>(parent->GetTransformAccess().index);
        destination = parent->GetTransformHierarchy();
    }
    // Fetched only after the capacity increase: when source and parent share a block, an access
    // taken earlier could refer to the block as it was before the move.
    const TransformAccess sourceAccess = sourceTransform.GetTransformAccess();
    const TransformHierarchy& source = *sourceAccess.hierarchy;
    if (parent != nullptr)
        TransformInternal::AddTransformSubhierarchy(source, sourceAccess.index, *destination, interestMask, extraChanged,
                                                    hierarchyMask, true, first, last);
    else
    {
        destination = TransformInternal::CreateTransformHierarchy(n, sourceTransform.GetMemoryLabel());
        TransformInternal::CopyTransformSubhierarchy(source, sourceAccess.index, *destination, interestMask, extraChanged,
                                                     hierarchyMask, true);
    }

    // Source node index to destination node index. Both threads list the copied nodes in the same
    // order, so walking them side by side pairs them up. If the source nodes 4, 7, 5 become 0, 1,
    // 2, then nodeMap[7] is 1, and the copy of node 5, whose parent is 7, gets parent index 1.
    dynamic_array<int32_t> nodeMap(source.capacity, -1, kMemTempAlloc);
    dynamic_array<Transform*> sourceTransforms(destination->capacity, nullptr, kMemTempAlloc);
    int32_t s = static_cast<int32_t>(sourceAccess.index);
    // The new nodes' thread still ends in -1 here, because it is joined to the parent's thread
    // only further down. Joined earlier, this walk would run on into nodes that are not part of
    // the copy.
    for (int32_t d = first; d != -1; d = destination->nextIndices[d])
    {
        nodeMap[s] = d;
        sourceTransforms[d] = source.transforms[s];
        s = source.nextIndices[s];
    }

    for (int32_t d = first; d != -1; d = destination->nextIndices[d])
    {
        Transform& sourceNodeTransform = *sourceTransforms[d];
        GameObject& sourceObject = sourceNodeTransform.GetGameObject();
        GameObject& clone = CloneGameObjectAndComponents(sourceObject, table);
        destination->transforms[d] =
            static_cast<Transform*>(clone.GetComponentPtrAtIndex(sourceObject.GetComponentIndex(&sourceNodeTransform)));

        const int32_t sourceNode = static_cast<int32_t>(sourceNodeTransform.GetTransformAccess().index);
        // The source's parent indices name nodes of the source block and have to be translated.
        // The first node is special: its source parent lies outside the copy and has no entry in
        // nodeMap, so it takes the new parent's node, or -1 as a root.
        destination->parentIndices[d] =
            d == first ? parentNode : nodeMap[source.parentIndices[sourceNode]];
    }

    Transform::InstantiateTransformSubhierarchyInternal(*destination, sourceTransforms.data(), nodeMap.data(), first);
    if (parent != nullptr)
    {
        // The child list, the thread and the deep child counts each describe the subtree
        // separately and have to agree, so the three are updated together. The counts grow by n
        // from the parent upwards.
        parent->GetChildrenInternal().push_back(destination->transforms[first]);
        TransformInternal::InsertTransformThreadAfter(*destination, parentLastChild, first, last);
        TransformInternal::UpdateDeepChildCountUpwards(*destination, parentNode, static_cast<int32_t>(n));
    }
    if (dispatch != nullptr)
        dispatch->QueueTransformChangeIfHasChanged(*destination);
}
} // namespace

void SetCloneScriptingDataFunction(void (*copy)(Object& source, Object& clone))
{
    s_CopyScriptingData = copy;
}

// The scripting hook runs here, before CloneObjectImpl transfers any stored fields, so a script
// object has its class and script data by the time its fields are read. Returns null when no
// object could be produced.
Object* ProduceClone(Object& source)
{
    Object* clone = Object::Produce(source.GetType(), source.GetType(), 0, kMemBaseObject, kCreateObjectDefault);
    if (clone != nullptr && s_CopyScriptingData != nullptr)
        s_CopyScriptingData(source, *clone);
    return clone;
}

// Takes the widest form that fits: the hierarchy when there is a transform, the game object with
// its components when there is none, and otherwise the object alone, which includes a component
// without a game object. The parent matters only in the first case.
void CollectAndProduceClonedIsland(Object& source, Transform* parent, TempRemapTable& table)
{
    table.reserve(64);
    LockObjectCreation();
    GameObject* gameObject = nullptr;
    if (source.Is<GameObject>())
        gameObject = static_cast<GameObject*>(&source);
    else if (source.Is<Vorla::Component>())
        gameObject = static_cast<Vorla::Component&>(source).GetGameObjectPtr();

    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform != nullptr)
        CloneTransformHierarchy(*transform, parent, table);
    else if (gameObject != nullptr)
        CloneGameObjectAndComponents(*gameObject, table);
    else if (Object* clone = ProduceClone(source))
        AddPair(table, source, *clone);
    UnlockObjectCreation();
    // The pairs were appended in the order of production; the lookups in CloneObjectImpl need them
    // sorted by source ID.
    table.sort_clear_duplicates();
}

// Fields are transferred only once the whole island exists, because a reference may point to an
// object that comes later in the table. The result is the counterpart of the source itself: for a
// component that is the cloned component, even though its whole hierarchy was cloned.
Object* CloneObjectImpl(Object* source, Transform* parent, TempRemapTable& table)
{
    if (source == nullptr)
        return nullptr;
    CollectAndProduceClonedIsland(*source, parent, table);

    BlockMemoryCacheWriter writer(kMemTempAlloc, kCloneBlockSize);
    RemapFunctorTempRemapTable functor(table);
    for (const auto& pair : table)
    {
        Object* from = Object::IDToPointer(pair.first);
        Object* to = Object::IDToPointer(pair.second);
        // Plain transforms came with the block copy; a rect transform still
        // needs its rectangle fields, which the block does not hold.
        if (from == nullptr || to == nullptr || from->GetType() == TypeOf<Transform>() || from->Is<GameObject>())
            continue;

        StreamedBinaryWrite<false> write;
        CachedWriter& out = write.Init(kCloneWriteFlags);
        out.InitWrite(writer);
        from->VirtualRedirectTransfer(write);
        out.CompleteWriting();

        MemoryCacherReadBlocks blocks(writer.GetBlocks(), writer.GetFileLength(), writer.GetCacheSize());
        StreamedBinaryRead<false> read;
        CachedReader& in = read.Init(kCloneReadFlags);
        in.InitRead(blocks, 0, writer.GetFileLength());
        to->VirtualRedirectTransfer(read);
        in.End();

        // After the read the clone still holds the source's references. This third transfer passes
        // them through the functor, so those into the island now lead to the clones.
        RemapPPtrTransfer remap(kCloneWriteFlags | 0x80u, true);
        remap.SetGenerateIDFunctor(&functor);
        to->VirtualRedirectTransfer(remap);
    }

    TempRemapTable::const_iterator found = table.find(source->GetInstanceID());
    return found != table.end() ? Object::IDToPointer(found->second) : nullptr;
}

// The result may be null on entry; the clones in the table are awoken all the same.
void AwakeAndActivateClonedObjects(Object** inOutObject, const TempRemapTable& table)
{
    // Awake runs script code, which may destroy the result: it is looked up
    // again afterwards.
    const int32_t resultID = *inOutObject != nullptr ? (*inOutObject)->GetInstanceID() : 0;
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(table.size());
    for (const auto& pair : table)
    {
        if (Object* clone = Object::IDToPointer(pair.second))
        {
            clone->SetHideFlags(Object::kHideFlagsNone);
            queue.Add(*clone);
        }
    }
    // Waking starts only after the loop has cleared the hide flags and queued the clones, so no
    // Awake code runs in the middle of it.
    queue.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad, false);

    Object* result = *inOutObject != nullptr ? Object::IDToPointer(resultID) : nullptr;
    *inOutObject = result;
    if (result != nullptr && result->Is<Transform>())
    {
        GameObject* gameObject = static_cast<Transform*>(result)->GetGameObjectPtr();
        if (gameObject != nullptr)
            *inOutObject = gameObject->QueryComponent<Transform>();
    }
}

namespace
{
// "Cube" becomes "Cube(Clone)", and cloning that again gives "Cube(Clone)(Clone)".
void AppendCloneToName(Object& clone)
{
    const std::string name = std::string(clone.GetName()) + "(Clone)";
    clone.SetName(name.c_str());
}
} // namespace

// The name is set before the awake, so Awake code already sees it. Returns null when the clone was
// destroyed while waking, since AwakeAndActivateClonedObjects resets the pointer it is given.
Object* CloneObject(Object& source)
{
    TempRemapTable table;
    Object* clone = CloneObjectImpl(&source, nullptr, table);
    if (clone != nullptr)
        AppendCloneToName(*clone);
    AwakeAndActivateClonedObjects(&clone, table);
    return clone;
}

// Places the clone before the caller awakes it, so Awake code finds it at its new position. A
// clone without a transform is named and returned unplaced.
Object* InstantiateObject(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation,
                          TempRemapTable& table)
{
    Object* clone = CloneObjectImpl(&source, parent, table);
    if (clone == nullptr)
        return nullptr;
    AppendCloneToName(*clone);

    Transform* transform = nullptr;
    if (clone->Is<Transform>())
        transform = static_cast<Transform*>(clone);
    else if (clone->Is<GameObject>())
        transform = static_cast<GameObject*>(clone)->QueryComponent<Transform>();
    else if (clone->Is<Vorla::Component>() && static_cast<Vorla::Component*>(clone)->GetGameObjectPtr() != nullptr)
        transform = static_cast<Vorla::Component*>(clone)->GetGameObject().QueryComponent<Transform>();

    if (transform != nullptr && transform->Is<UI::RectTransform>())
    {
        // A rect transform is awoken on its own before it is placed. The caller's awake pass
        // reaches it again, as it is in the table too.
        transform->AwakeFromLoad(kDefaultAwakeFromLoad);
        transform->SetPositionAndRotation(position, rotation);
        UI::RectTransform::UpdateIfTransformDispatchIsDirty();
    }
    else if (transform != nullptr)
    {
        transform->SetPositionAndRotation(position, rotation);
    }
    return clone;
}
