#pragma once
// Unloading unused assets: every engine object that nothing in use refers to
// is destroyed. Roots are the scene's components, the managers, objects that
// must never unload, what other systems keep (the root-marking callbacks) and,
// when asked, every engine object whose script object is still reachable.
// Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"

#include <atomic>
#include <cstdint>

class Object;
struct GarbageCollectorThreadState;

// One live object: the object and its word (bits 0-28 runtime type index,
// bit 29 marked, bit 30 persistent, bit 31 never unload).
struct GarbageCollectorObjectState
{
    enum : uint32_t
    {
        kTypeIndexMask = 0x1FFFFFFFu,
        kMarked = 1u << 29,
        kPersistent = 1u << 30,
        kNeverUnload = 1u << 31,
    };

    Object* object;
    uint32_t bits;

    uint32_t GetTypeIndex() const { return bits & kTypeIndexMask; }
    bool IsMarked() const { return (bits & kMarked) != 0; }
    bool IsPersistent() const { return (bits & kPersistent) != 0; }
    bool IsNeverUnload() const { return (bits & kNeverUnload) != 0; }
};

// One collection.
struct GarbageCollectorState
{
    GarbageCollectorState();

    dynamic_array<GarbageCollectorObjectState> objects;
    dynamic_array<uint32_t> roots;
    // Roots not yet taken; several marking threads could share them.
    std::atomic<int32_t> rootsLeft{0};
    core::hash_map<int32_t, uint32_t> instanceIDToIndex;
    size_t liveObjectsAtStart = 0;
    bool includeManagedObjects = false;
    // Set once the roots are collected: marks go to a thread's pending stack.
    bool marking = false;
};

class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(GarbageCollectorThreadState& state) : m_State(state) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    GarbageCollectorThreadState& m_State;
};

// One marking thread; this system uses one.
struct GarbageCollectorThreadState
{
    explicit GarbageCollectorThreadState(GarbageCollectorState& state);

    GarbageCollectorState& state;
    dynamic_array<uint32_t> pending;
    GenericSlowGarbageCollector functor;
    RemapPPtrTransfer transfer;
    int processedRoots = 0;
    double markingSeconds = 0.0;
    // The managed liveness pass, null without one.
    void* livenessPass = nullptr;
};

void GarbageCollectSharedAssets(bool includeManagedObjects);

// 0, an ID not in the collection, or an already marked object: nothing.
void MarkInstanceIDAsRoot(int32_t instanceID, GarbageCollectorState& state);
void MarkInstanceIDAsRoot(int32_t instanceID, GarbageCollectorThreadState& state);
void MarkObjectAsRoot(Object* object, GarbageCollectorThreadState& state);

// The managed runtime's reachability pass, in engine terms. The scripting
// layer installs it at start-up; with none, script objects keep nothing alive.
struct ManagedLivenessHooks
{
    typedef void (*Report)(const int32_t* instanceIDs, int count, void* userData);
    // Starts a pass over the wrappers of engine objects; every reachable one
    // is reported by its engine object's instance ID, in batches of at most
    // capacity. The world callbacks bracket the time the runtime is stopped.
    void* (*begin)(int capacity, Report report, void* userData, void (*worldStarted)(), void (*worldStopped)());
    // Marks from the object's script object; nothing when it has none.
    void (*fromObject)(Object& object, void* pass);
    void (*fromStatics)(void* pass);
    void (*end)(void* pass);
    // Called before an unreached script behaviour without game object goes.
    void (*willDestroyScriptableObject)(Object& behaviour);
};
// A null begin removes the pass.
void SetManagedLivenessHooks(const ManagedLivenessHooks& hooks);
const ManagedLivenessHooks& GetManagedLivenessHooks();
