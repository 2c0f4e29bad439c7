/*
 * Marks the engine objects that something in use refers to, then destroys the unmarked ones in one
 * batch. FindLiveObjects builds the entries and marks the first roots, CreateObjectMapping makes
 * the other entries reachable by instance ID, and MarkObjects adds further roots and follows
 * references until none are left. A reference counts when the marking transfer passes its ID to
 * the functor, which leads back to the marking functions here. Entries are named by their index in
 * the object array, so that array must keep its order once indices have been handed out.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PreloadManager/PreloadTicks.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Instruction flags of the marking transfer, which visits references and never rewrites them.
constexpr uint32_t kGarbageCollectorTransferFlags = 0x2002000u;

ManagedLivenessHooks s_LivenessHooks = {};

// Runtime type indices of the classes the collector treats by exact type;
// kNoType for classes not in this build.
struct ExactTypes
{
    uint32_t gameObject;
    uint32_t transform;
    uint32_t monoBehaviour;
    uint32_t assetBundle;
};
constexpr uint32_t kNoType = 0xFFFFFFFFu;

uint32_t IndexOfClassNamed(const char* name)
{
    // A missing class yields kNoType, which no entry can match, because a type index read from an
    // entry is masked to at most 0x1FFFFFFF.
    const Vorla::Type* type = Vorla::Type::FindTypeByName(name);
    return type != nullptr ? type->GetRuntimeTypeIndex() : kNoType;
}

ExactTypes GetExactTypes()
{
    return ExactTypes{TypeOf<GameObject>()->GetRuntimeTypeIndex(), TypeOf<Transform>()->GetRuntimeTypeIndex(),
                      IndexOfClassNamed("MonoBehaviour"), IndexOfClassNamed("AssetBundle")};
}

// Sets the marked bit; objects that can refer to others wait to be traversed.
void MarkIndexAsRoot(GarbageCollectorState& state, dynamic_array<uint32_t>& stack, uint32_t index)
{
    GarbageCollectorObjectState& entry = state.objects[index];
    // Marking before pushing puts an object on a stack at most once, so cycles end and no stack
    // outgrows the object array. For example, a persistent object of type index 5 has the word
    // 0x40000005, which becomes 0x60000005 here.
    entry.bits |= GarbageCollectorObjectState::kMarked;
    if (!GetHasNoReferencesAttributeSet().Contains(entry.GetTypeIndex()))
        stack.push_back(index);
}

void MarkInstanceIDInto(int32_t instanceID, GarbageCollectorState& state, dynamic_array<uint32_t>& stack)
{
    if (instanceID == 0)
        return;
    auto found = state.instanceIDToIndex.find(instanceID);
    // Not found covers both objects dropped from the collection and those marked before the map
    // was built.
    if (found == state.instanceIDToIndex.end())
        return;
    if (state.objects[found->second].IsMarked())
        return;
    MarkIndexAsRoot(state, stack, found->second);
}

void ReportLiveObjects(const int32_t* instanceIDs, int count, void* userData)
{
    // userData is the thread state handed to begin. Objects reported before marking starts become
    // roots, later ones go on the pending stack.
    GarbageCollectorThreadState& thread = *static_cast<GarbageCollectorThreadState*>(userData);
    for (int i = 0; i < count; ++i)
        MarkInstanceIDAsRoot(instanceIDs[i], thread);
}

// Allocating while the managed world is stopped could deadlock with it.
void OnManagedWorldStopped() { MemoryManager::DisallowAllocationsOnThisThread(); }
void OnManagedWorldStarted() { MemoryManager::ReallowAllocationsOnThisThread(); }

void MarkDependencies(GarbageCollectorThreadState& thread, uint32_t index, const ExactTypes& types)
{
    const GarbageCollectorObjectState entry = thread.state.objects[index];
    Object& object = *entry.object;
    const uint32_t type = entry.GetTypeIndex();
    // A game object keeps its components, and through its transform the whole hierarchy: a
    // transform leads to its children and parent, and each of these to its own game object. One
    // reference into a persistent hierarchy therefore keeps all of it.
    if (type == types.gameObject)
    {
        if (entry.IsPersistent())
            static_cast<GameObject&>(object).MarkGameObjectAndComponentDependencies(thread);
        return;
    }
    if (type == types.transform)
    {
        Transform& transform = static_cast<Transform&>(object);
        if (entry.IsPersistent())
            transform.MarkGameObjectAndComponentDependencies(thread);
        for (int i = 0; i < transform.GetChildrenCount(); ++i)
            MarkObjectAsRoot(&transform.GetChild(i), thread);
        MarkObjectAsRoot(transform.GetParent(), thread);
        return;
    }
    // Without managed objects a script behaviour takes the general path at the end of this method,
    // so no script object is followed.
    if (type == types.monoBehaviour && thread.state.includeManagedObjects)
    {
        // Until the script behaviour class names its script here, its own
        // transfer (game object and script) stands for it.
        object.VirtualRedirectTransfer(thread.transfer);
        // begin may have returned null, so the pass itself is tested as well as the hook.
        if (s_LivenessHooks.begin != nullptr && thread.livenessPass != nullptr)
            s_LivenessHooks.fromObject(object, thread.livenessPass);
        return;
    }
    // Such classes store no references that keep assets (resource lists, tags).
    if (object.ShouldIgnoreInGarbageDependencyTracking())
        return;
    // The transfer hands the references it visits to GenerateInstanceID, which marks their
    // targets.
    object.VirtualRedirectTransfer(thread.transfer);
}

// Steps 2 and 3: one state per live object, classified; roots marked.
void FindLiveObjects(GarbageCollectorState& state, const ExactTypes& types)
{
    dynamic_array<Object*> live(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Object>(), live);
    state.objects.resize_uninitialized(live.size());
    for (size_t i = 0; i < live.size(); ++i)
    {
        Object* object = live[i];
        uint32_t bits = object->GetRuntimeTypeIndex() & GarbageCollectorObjectState::kTypeIndexMask;
        if (object->IsPersistent())
            bits |= GarbageCollectorObjectState::kPersistent;
        if (object->TestHideFlag(Object::kDontUnloadUnusedAsset))
            bits |= GarbageCollectorObjectState::kNeverUnload;
        state.objects[i] = GarbageCollectorObjectState{object, bits};
    }
    // Room for every object, so that adding roots need not allocate later, when the managed pass
    // has forbidden it on this thread.
    state.roots.reserve(state.objects.size());

    const Vorla::Type* componentType = TypeOf<Vorla::Component>();
    size_t i = 0;
    while (i < state.objects.size())
    {
        const GarbageCollectorObjectState entry = state.objects[i];
        const uint32_t type = entry.GetTypeIndex();
        bool remove = false;
        bool root = entry.IsNeverUnload();
        // Asset bundles leave the collection even when flagged never unload: they are neither
        // followed nor deleted here.
        if (type == types.assetBundle)
            remove = true;
        else if (!entry.IsPersistent())
        {
            // Scene game objects and transforms are not collected; their components are the roots
            // in their place. A script behaviour is a root here only while it has a game object.
            // Other non-persistent objects that are not components must be reached, or be flagged
            // never unload, to survive.
            if (type == types.gameObject || type == types.transform)
                remove = true;
            else if (type == types.monoBehaviour)
                root = root || static_cast<Vorla::Component*>(entry.object)->GetGameObjectPtr() != nullptr;
            else if (RTTI::IsDerivedFromIndex(type, *componentType))
                root = true;
        }
        if (remove)
        {
            // The last entry fills the gap and is examined next, since i stays put. Removing A
            // from A, B, C gives C, B, with C looked at next. Entries below i no longer move,
            // which keeps the indices already in roots valid.
            state.objects[i] = state.objects.back();
            state.objects.pop_back();
            continue;
        }
        if (root)
            MarkIndexAsRoot(state, state.roots, static_cast<uint32_t>(i));
        ++i;
    }
}

void CreateObjectMapping(GarbageCollectorState& state)
{
    // Marked objects are left out, because a lookup that found one would do nothing anyway.
    state.instanceIDToIndex.reserve(state.objects.size() * 2);
    for (size_t i = 0; i < state.objects.size(); ++i)
        if (!state.objects[i].IsMarked())
            state.instanceIDToIndex.insert(state.objects[i].object->GetInstanceID(), static_cast<uint32_t>(i));
}

bool TakeNext(GarbageCollectorThreadState& thread, uint32_t& index, bool& isRoot)
{
    // Pending objects go first, so everything reachable from one root is finished before the next
    // root is taken.
    if (!thread.pending.empty())
    {
        index = thread.pending.back();
        thread.pending.pop_back();
        isRoot = false;
        return true;
    }
    // fetch_sub returns the old value: with 3 roots the first take gets 3 and uses index 2, and
    // the fourth gets 0 and stops at -1.
    const int32_t left = thread.state.rootsLeft.fetch_sub(1) - 1;
    if (left < 0)
        return false;
    index = thread.state.roots[left];
    isRoot = true;
    return true;
}

// Steps 5 to 10: the further roots and the marking.
void MarkObjects(GarbageCollectorState& state, GarbageCollectorThreadState& thread, const ExactTypes& types)
{
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
        if (Object* manager = GetManagerPtrFromContext(slot))
            MarkInstanceIDAsRoot(manager->GetInstanceID(), state);
    // Objects that bundle load operations have gathered may have no referrer yet, so they are kept
    // explicitly.
    dynamic_array<int32_t> bundleObjects(kMemTempAlloc);
    GetAssetBundleManager().CollectPreloadObjectsFromAssetBundleLoadAssetOperations(bundleObjects);
    for (int32_t instanceID : bundleObjects)
        MarkInstanceIDAsRoot(instanceID, state);

    // Reserved while allocation is still allowed; no object is pushed twice, so the capacity lasts
    // for the whole walk.
    thread.pending.reserve(state.objects.size());
    const bool managed = state.includeManagedObjects && s_LivenessHooks.begin != nullptr;
    if (managed)
    {
        thread.livenessPass = s_LivenessHooks.begin(static_cast<int>(state.liveObjectsAtStart), &ReportLiveObjects, &thread,
                                                    &OnManagedWorldStarted, &OnManagedWorldStopped);
        // Holds until the matching call after the loop, so the root-marking callbacks must not
        // allocate on this thread during a managed pass either.
        MemoryManager::DisallowAllocationsOnThisThread();
    }

    GlobalCallbacks::Get().garbageCollectSharedAssetsMarkRoots.Invoke(thread);

    if (managed && thread.livenessPass != nullptr)
        s_LivenessHooks.fromStatics(thread.livenessPass);

    // From here new marks go on the pending stack, so roots stays fixed and its size can serve as
    // the countdown.
    state.marking = true;
    state.rootsLeft.store(static_cast<int32_t>(state.roots.size()));
    uint32_t index = 0;
    bool isRoot = false;
    while (TakeNext(thread, index, isRoot))
    {
        if (isRoot)
            ++thread.processedRoots;
        MarkDependencies(thread, index, types);
    }

    if (managed)
    {
        MemoryManager::ReallowAllocationsOnThisThread();
        if (thread.livenessPass != nullptr)
            s_LivenessHooks.end(thread.livenessPass);
        thread.livenessPass = nullptr;
    }
}

void DeleteUnmarkedObjects(GarbageCollectorState& state, const ExactTypes& types)
{
    dynamic_array<int32_t> unused(kMemTempAlloc);
    for (const GarbageCollectorObjectState& entry : state.objects)
        if (!entry.IsMarked())
            unused.push_back(entry.object->GetInstanceID());
    // The scripting layer hears of unreached script behaviours while they still exist, before the
    // batch deletion.
    if (types.monoBehaviour != kNoType && s_LivenessHooks.willDestroyScriptableObject != nullptr)
    {
        for (const GarbageCollectorObjectState& entry : state.objects)
            if (!entry.IsMarked() && entry.GetTypeIndex() == types.monoBehaviour)
                s_LivenessHooks.willDestroyScriptableObject(*entry.object);
    }
    BatchDeleteObjectInternal(unused.data(), static_cast<int>(unused.size()));
}
} // namespace

GarbageCollectorState::GarbageCollectorState()
    : objects(kMemGarbageCollector), roots(kMemGarbageCollector), instanceIDToIndex(kMemGarbageCollector)
{
}

GarbageCollectorThreadState::GarbageCollectorThreadState(GarbageCollectorState& s)
    : state(s), pending(kMemGarbageCollector), functor(*this), transfer(kGarbageCollectorTransferFlags, false)
{
    // The functor refers to this state and the transfer gets the functor's address, so the state
    // must stay in place while it is used.
    transfer.SetGenerateIDFunctor(&functor);
}

int32_t GenericSlowGarbageCollector::GenerateInstanceID(int32_t instanceID, uint32_t)
{
    // Returning the ID unchanged leaves the visited reference as it was.
    MarkInstanceIDAsRoot(instanceID, m_State);
    return instanceID;
}

void GameObject::MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const
{
    for (int i = 0; i < GetComponentCount(); ++i)
        MarkObjectAsRoot(GetComponentPtrAtIndex(i), state);
}

void Vorla::Component::MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const
{
    // Marks just the owner; the sibling components follow when the owner is traversed.
    MarkObjectAsRoot(GetGameObjectPtr(), state);
}

// For use before traversal starts: an index added to roots afterwards would be marked but never
// visited, and what it refers to would be lost.
void MarkInstanceIDAsRoot(int32_t instanceID, GarbageCollectorState& state)
{
    MarkInstanceIDInto(instanceID, state, state.roots);
}

void MarkInstanceIDAsRoot(int32_t instanceID, GarbageCollectorThreadState& thread)
{
    MarkInstanceIDInto(instanceID, thread.state, thread.state.marking ? thread.pending : thread.state.roots);
}

void MarkObjectAsRoot(Object* object, GarbageCollectorThreadState& thread)
{
    if (object != nullptr)
        MarkInstanceIDAsRoot(object->GetInstanceID(), thread);
}

void GarbageCollectSharedAssets(bool includeManagedObjects)
{
    const uint64_t start = GetPreloadTicks();
    GarbageCollectorState state;
    // The baseline for both the load check after marking and the number of unloaded objects.
    state.liveObjectsAtStart = Object::GetLoadedObjectCount();
    state.includeManagedObjects = includeManagedObjects;
    const ExactTypes types = GetExactTypes();

    FindLiveObjects(state, types);
    const uint64_t found = GetPreloadTicks();
    CreateObjectMapping(state);
    const uint64_t mapped = GetPreloadTicks();

    GarbageCollectorThreadState thread(state);
    MarkObjects(state, thread, types);
    const uint64_t marked = GetPreloadTicks();
    thread.markingSeconds = TicksToMilliseconds(marked - mapped) / 1000.0;

    // Marking must not load or create objects. A changed count is reported, but the deletion still
    // goes ahead.
    if (Object::GetLoadedObjectCount() != state.liveObjectsAtStart)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

    DeleteUnmarkedObjects(state, types);
    const uint64_t deleted = GetPreloadTicks();

    const size_t objectsNow = Object::GetLoadedObjectCount();
    // The number is a difference of totals, so it includes objects that went along with a deleted
    // one: 1200 before and 950 after prints 250.
    printf_console("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                   static_cast<int>(state.liveObjectsAtStart) - static_cast<int>(objectsNow), static_cast<int>(objectsNow));
    printf_console("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                   TicksToMilliseconds(deleted - start), TicksToMilliseconds(found - start), TicksToMilliseconds(mapped - found),
                   TicksToMilliseconds(marked - mapped), TicksToMilliseconds(deleted - marked));
}

// Install hooks between collections, since a running one reads them afresh at each use. When begin
// is set, fromObject, fromStatics and end must be set too, because they are called without a test
// of their own.
void SetManagedLivenessHooks(const ManagedLivenessHooks& hooks)
{
    s_LivenessHooks = hooks;
}

const ManagedLivenessHooks& GetManagedLivenessHooks()
{
    return s_LivenessHooks;
}
