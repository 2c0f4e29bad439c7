/*
 * Deletes engine objects in two halves: the calling thread runs delete_object_internal_step1 under
 * the object-creation lock, and a worker thread later runs delete_object_internal_step2. Both
 * sides share one threaded stream, in which a batch is an object count followed by that many
 * pointers. A batch is created, filled and then committed, and InitializeBatchDelete must have run
 * before the first one. DestroyObjectHighLevel sits on top: it refuses deletions that come at a
 * bad moment, passes single components and plain objects to DestroySingleObject, and sends a game
 * object's hierarchy through a batch.
 */
#include "Runtime/BaseClasses/BatchDelete.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <atomic>

namespace
{
// The worker reads from the stream held here, so the thread must have exited before this struct is
// deleted.
struct BatchDeleteManager
{
    Thread thread;
    ThreadedStreamBuffer stream{ThreadedStreamBuffer::kModeThreaded, 0x100000, kMemGarbageCollector};
};

BatchDeleteManager* s_Manager = nullptr;
// Atomic because the worker loads it while another thread may be storing a new observer.
std::atomic<void (*)(Object*)> s_WorkerObserver{nullptr};
bool (*s_ScriptDestructionBegun)(const Vorla::Component&) = nullptr;

// Reads must mirror CreateBatchDelete exactly: the count first, then the pointer array with the
// same size and alignment.
void* BatchDeleteWorker(void* userData)
{
    ThreadedStreamBuffer& stream = *static_cast<ThreadedStreamBuffer*>(userData);
    for (;;)
    {
        const uint32_t count = stream.ReadValueType<uint32_t>();
        // A count of zero is the stop signal from CleanupBatchDelete, not an empty batch.
        if (count == 0)
        {
            stream.ReadReleaseData();
            return nullptr;
        }
        Object* const* slots =
            static_cast<Object* const*>(stream.GetReadDataPointer(count * sizeof(Object*), alignof(Object*)));
        for (uint32_t i = 0; i < count; ++i)
        {
            // Null slots are normal: they come from IDs that were not in memory and from reserved
            // slots that were left unused.
            if (slots[i] == nullptr)
                continue;
            // The observer runs on this worker thread, before the destructor, and sees an object
            // whose instance ID step 1 has already cleared.
            if (void (*observer)(Object*) = s_WorkerObserver.load())
                observer(slots[i]);
            delete_object_internal_step2(slots[i]);
        }
        // The slots point into the stream's own memory, so they are released only after the last
        // one has been used.
        stream.ReadReleaseData();
    }
}

bool IsBeingActivatedOrDeactivated(const GameObject& gameObject)
{
    return (gameObject.GetActivationState() &
            (GameObject::kActivatingChildren | GameObject::kActivatingComponents | GameObject::kDeactivatingChildren |
             GameObject::kDeactivatingComponents)) != 0;
}

const char* const kDestroyingMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

// Runs the destroy callbacks parent first, while the hierarchy is still linked, and adds up how
// many objects the batch will need. A root with 3 components and one child with 2 gives (3 + 1) +
// (2 + 1) = 7. A refused game object adds nothing, and its children are not visited.
void PreDestroyRecursive(GameObject& gameObject, uint32_t& objectCount)
{
    if (IsBeingActivatedOrDeactivated(gameObject))
    {
        ErrorStringObject("Cannot destroy GameObject while it is being activated or deactivated.",
                          gameObject.GetInstanceID());
        return;
    }
    gameObject.InvokeDestroyedCallback();
    gameObject.WillDestroyGameObject();
    objectCount += static_cast<uint32_t>(gameObject.GetComponentCount()) + 1;
    if (Transform* transform = gameObject.QueryComponent<Transform>())
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            PreDestroyRecursive(transform->GetChild(i).GetGameObject(), objectCount);
    }
}

// Children before parents, each game object's components before it.
void AddHierarchyToBatch(GameObject& gameObject, BatchDelete& batch)
{
    // Tested again because the callbacks run by PreDestroyRecursive lie between the first test and
    // this one.
    if (IsBeingActivatedOrDeactivated(gameObject))
    {
        ErrorStringObject("Cannot destroy GameObject while it is being activated or deactivated.",
                          gameObject.GetInstanceID());
        return;
    }
    if (Transform* transform = gameObject.QueryComponent<Transform>())
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            AddHierarchyToBatch(transform->GetChild(i).GetGameObject(), batch);
    }
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        AddToBatchDeleteAndMakeUnpersistent(gameObject.GetComponentPtrAtIndex(i), batch);
    // Added last because an add may commit a full batch and hand its earlier entries to the
    // worker, while the loops above still read this object's components and children.
    AddToBatchDeleteAndMakeUnpersistent(&gameObject, batch);
}
} // namespace

void InitializeBatchDelete()
{
    s_Manager = VORLA_NEW(BatchDeleteManager, kMemGarbageCollector)();
    s_Manager->thread.SetName("BatchDeleteObjects");
    s_Manager->thread.SetPriority(kThreadPriorityBelowNormal);
    // Started last, once the stream exists and the thread has its name and priority.
    s_Manager->thread.Run(&BatchDeleteWorker, &s_Manager->stream);
}

void CleanupBatchDelete()
{
    if (s_Manager == nullptr)
        return;
    // The stop signal follows the batches already submitted, so the worker finishes those before
    // it exits. The wait below must come before the delete, since the worker is still using the
    // stream.
    s_Manager->stream.WriteValueType<uint32_t>(0);
    s_Manager->stream.WriteSubmitData();
    s_Manager->thread.WaitForExit(false);
    VORLA_DELETE(s_Manager, kMemGarbageCollector);
    s_Manager = nullptr;
}

bool IsBatchDeleteInitialized()
{
    return s_Manager != nullptr;
}

void SetBatchDeleteWorkerObserver(void (*observer)(Object* object))
{
    s_WorkerObserver.store(observer);
}

// Reserves slots directly in the stream, capped at kMaxBatchDeleteObjects; callers with more
// objects need further batches. objectCount must be at least 1, because a written zero would stop
// the worker. Commit one batch before creating the next, as they share the stream.
void CreateBatchDelete(BatchDelete& batch, uint32_t objectCount)
{
    const uint32_t reserved = objectCount < uint32_t(kMaxBatchDeleteObjects) ? objectCount : uint32_t(kMaxBatchDeleteObjects);
    s_Manager->stream.WriteValueType<uint32_t>(reserved);
    batch.reservedObjectCount = reserved;
    batch.objectCount = 0;
    batch.objects =
        static_cast<Object**>(s_Manager->stream.GetWriteDataPointer(reserved * sizeof(Object*), alignof(Object*)));
}

void CommitBatchDelete(BatchDelete& batch)
{
    // Step 1 takes objects out of the ID map, which may change only under this lock. It has to
    // finish for the whole batch before the submit lets the worker start destructing.
    LockObjectCreation();
    for (uint32_t i = 0; i < batch.objectCount; ++i)
    {
        if (batch.objects[i] != nullptr)
            delete_object_internal_step1(batch.objects[i]);
    }
    // The worker goes by the reserved count, not the filled one. With 7 slots reserved and 5
    // filled, slots 5 and 6 must be nulled or it would treat leftover memory as objects.
    for (uint32_t i = batch.objectCount; i < batch.reservedObjectCount; ++i)
        batch.objects[i] = nullptr;
    UnlockObjectCreation();
    s_Manager->stream.WriteSubmitData();
    // After the submit the slots belong to the worker, so the caller's pointer to them is dropped.
    batch = BatchDelete();
}

// Splits the IDs into batches: kMaxBatchDeleteObjects + 10 IDs make one full batch and one of 10.
// The IDs must be distinct, since a batch is looked up in full before step 1 runs and a repeat
// would fill two slots with the same object. Unlike AddToBatchDeleteAndMakeUnpersistent, this
// leaves the persistent manager alone.
void BatchDeleteObjectInternal(const int32_t* instanceIDs, int count)
{
    while (count > 0)
    {
        BatchDelete batch;
        CreateBatchDelete(batch, static_cast<uint32_t>(count));
        for (uint32_t i = 0; i < batch.reservedObjectCount; ++i)
            batch.objects[i] = Object::IDToPointer(instanceIDs[i]);
        batch.objectCount = batch.reservedObjectCount;
        instanceIDs += batch.reservedObjectCount;
        count -= static_cast<int>(batch.reservedObjectCount);
        CommitBatchDelete(batch);
    }
}

void AddToBatchDeleteAndMakeUnpersistent(Object* object, BatchDelete& batch)
{
    // Done before the object enters the batch, because the hook needs the instance ID and step 1
    // clears it.
    if (object->IsPersistent())
    {
        const PersistentManagerHooks& hooks = GetPersistentManagerHooks();
        if (hooks.makeObjectUnpersistent != nullptr)
            hooks.makeObjectUnpersistent(object->GetInstanceID(), 1);
    }
    // The count from PreDestroyRecursive is capped and may be too low, so a full batch is
    // committed and a new one opened. The object at hand then goes into it, so the new batch does
    // not stay empty.
    if (batch.objectCount == batch.reservedObjectCount)
    {
        CommitBatchDelete(batch);
        CreateBatchDelete(batch, kMaxBatchDeleteObjects);
    }
    batch.objects[batch.objectCount++] = object;
}

// Null passes. Only the kDontAllowDestruction bit (64) blocks: kHideAndDontSave is 61, and 61 & 64
// is 0, so such objects may be destroyed.
bool CheckAllowDestruction(Object* object)
{
    if (object == nullptr || !object->TestHideFlag(Object::kDontAllowDestruction))
        return true;
    ErrorStringObject(Format("Destroying object \"%s\" is not allowed at this time.", object->GetName()).c_str(),
                      object->GetInstanceID());
    return false;
}

// Tells whether the component can leave its game object without breaking another component's
// requirement. The first two refusals leave error untouched, so callers must go by the return
// value and not by the text.
bool CanReplaceComponent(Vorla::Component& component, const Vorla::Type* type, core::string& error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    bool found = false;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        found = found || gameObject->GetComponentPtrAtIndex(i) == &component;
    if (!found)
        return false;
    if (type == TypeOf<Transform>())
    {
        error = Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call "
                       "'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                       gameObject->GetName());
        return false;
    }
    core::string dependants;
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Vorla::Component* other = gameObject->GetComponentPtrAtIndex(i);
        const ComponentTypeSet& required = FindRequiredComponentsForComponent(other->GetType());
        if (std::find(required.begin(), required.end(), type) != required.end())
        {
            if (!dependants.empty())
                dependants += ", ";
            dependants += other->GetClassName();
        }
        if (other->GetType() == type)
            ++sameKind;
    }
    // sameKind counts exact type matches, including the component itself when type is its own.
    // With two of a kind, one can go although others require it; the last one is refused and the
    // dependants are listed.
    if (sameKind < 2 && !dependants.empty())
    {
        error = Format("Can't remove %s because %s depends on it", type->GetName(), dependants.c_str());
        return false;
    }
    error.clear();
    return true;
}

void DestroyGameObjectHierarchy(GameObject& root)
{
    // Deactivation comes first, then the destroy callbacks, then the cut from the parent, and only
    // then the batch, so callbacks still find the objects alive and linked.
    root.Deactivate(kDeactivateToDestroyHierarchy);
    uint32_t objectCount = 0;
    PreDestroyRecursive(root, objectCount);
    if (Transform* transform = root.QueryComponent<Transform>())
        transform->RemoveFromParent(Transform::kRemoveFromParentDestroy);
    // Each accepted game object counts at least itself, so zero means the root was refused. Going
    // on would also write a zero count, which stops the worker.
    if (objectCount == 0)
        return;
    BatchDelete batch;
    CreateBatchDelete(batch, objectCount);
    AddHierarchyToBatch(root, batch);
    CommitBatchDelete(batch);
}

void SetScriptDestructionBegunQuery(bool (*query)(const Vorla::Component& component))
{
    s_ScriptDestructionBegun = query;
}

void DestroyObjectHighLevel(Object* object, bool skipDependencyCheck)
{
    if (object == nullptr)
        return;
    // Saved now because the callbacks below may delete the object, after which its ID can no
    // longer be read from it.
    const int32_t instanceID = object->GetInstanceID();
    if (Vorla::Component* component = dynamic_pptr_cast<Vorla::Component>(object))
    {
        if (s_ScriptDestructionBegun != nullptr && s_ScriptDestructionBegun(*component))
        {
            ErrorString(kDestroyingMultipleTimes);
            return;
        }
        GameObject* gameObject = component->GetGameObjectPtr();
        // With no game object there is no component list to leave and no activation state to
        // respect, so the remaining checks do not apply.
        if (gameObject == nullptr)
        {
            component->WillDestroyComponent();
            DestroySingleObject(component);
            return;
        }
        if ((GetExecutionRestrictions() & kDisableImmediateDestruction) != 0)
        {
            ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact, "
                              "animation event callbacks or OnValidate. You must use Destroy instead.",
                              instanceID);
            return;
        }
        if (gameObject->IsDestroying())
        {
            ErrorString(kDestroyingMultipleTimes);
            return;
        }
        if (IsBeingActivatedOrDeactivated(*gameObject))
        {
            ErrorStringObject("Cannot destroy Component while GameObject is being activated or deactivated.",
                              gameObject->GetInstanceID());
            return;
        }
        if (!skipDependencyCheck)
        {
            core::string error;
            if (!CanReplaceComponent(*component, component->GetType(), error))
            {
                ErrorStringObject(error.c_str(), instanceID);
                return;
            }
        }
        // Still needed after CanReplaceComponent, which may have been skipped and compares for the
        // exact type, whereas this also catches derived types.
        if (component->Is<Transform>())
        {
            ErrorStringObject(Format("Can't destroy %s component of '%s'. If you want to destroy the game object, please "
                                     "call 'Destroy' on the game object instead. Destroying the %s component is not "
                                     "allowed.",
                                     component->GetClassName(), gameObject->GetName(), component->GetClassName())
                                  .c_str(),
                              instanceID);
            return;
        }
        if (gameObject->IsActive())
            component->Deactivate(kDeactivateToDestroyComponent);
        // Deactivation can run code that destroys this very component. The saved ID is looked up
        // and only the pointers are compared, so a deleted component is not touched. The same test
        // follows WillDestroyComponent.
        if (Object::IDToPointer(instanceID) != component)
            return;
        component->WillDestroyComponent();
        if (Object::IDToPointer(instanceID) != component)
            return;
        // The index is searched for only now, since the callbacks may have changed the list. The
        // entry is removed before the delete so the game object keeps no pointer to a freed
        // component.
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            if (gameObject->GetComponentPtrAtIndex(i) == component)
            {
                gameObject->RemoveComponentAtIndex(i);
                DestroySingleObject(component);
                return;
            }
        }
        ErrorString("Component Removing internal failure");
        return;
    }
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
    {
        if ((GetExecutionRestrictions() & kDisableImmediateDestruction) != 0)
        {
            ErrorStringObject("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                              "animation event callbacks or OnValidate. You must use Destroy instead.",
                              instanceID);
            return;
        }
        if (gameObject->IsDestroying())
        {
            ErrorString(kDestroyingMultipleTimes);
            return;
        }
        if (IsBeingActivatedOrDeactivated(*gameObject))
        {
            ErrorStringObject("Cannot destroy GameObject while it is being activated or deactivated.", instanceID);
            return;
        }
        Transform* transform = gameObject->QueryComponent<Transform>();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        // Destroying the child would change the parent's child list while the parent is working
        // through it. The parent's component bits do not matter here.
        if (parent != nullptr && parent->GetGameObjectPtr() != nullptr &&
            (parent->GetGameObject().GetActivationState() &
             (GameObject::kActivatingChildren | GameObject::kDeactivatingChildren)) != 0)
        {
            ErrorStringObject("Cannot destroy GameObject while it's parent is being activated or deactivated.",
                              instanceID);
            return;
        }
        DestroyGameObjectHierarchy(*gameObject);
        return;
    }
    // Bundles are taken apart by their own unload, which releases their files.
    const Vorla::Type* bundleType = Vorla::Type::FindTypeByName("AssetBundle", Vorla::Type::kCaseSensitive);
    // When no type of that name is found, the test is skipped and the object is deleted like any
    // other.
    if (bundleType != nullptr && object->Is(bundleType))
    {
        ErrorStringObject("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an "
                          "AssetBundle.",
                          instanceID);
        return;
    }
    DestroySingleObject(object);
}
