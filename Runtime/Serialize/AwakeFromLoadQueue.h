#pragma once
// Wakes objects that came into being together in a fixed type order:
// managers, game objects, transforms, assets, components, script behaviours
// last. A short-lived local value; main thread only.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Containers/dynamic_array.h"

class TypeTree;

class AwakeFromLoadQueue
{
public:
    enum { kManagersQueue = 0, kGameObjectQueue = 1, kTransformQueue = 2, kAssetQueue = 7, kComponentQueue = 14,
           kMonoBehaviourQueue = 17, kMaxQueues = 18 };

    struct Item
    {
        Object* object;
        int32_t instanceID;
        const Vorla::Type* type;
    };

    explicit AwakeFromLoadQueue(MemLabelId label);

    AwakeFromLoadQueue(const AwakeFromLoadQueue&) = delete;
    AwakeFromLoadQueue& operator=(const AwakeFromLoadQueue&) = delete;

    // Room for n items in every bucket but the managers'.
    void Reserve(size_t n);
    // Only the object is kept; the other arguments are for the loader.
    void Add(Object& object, const TypeTree* oldTypeTree = nullptr, bool safeLoaded = false, int awakeMode = -1);
    void Clear();
    bool IsEmpty() const;

    // Enters every queued object into the ID map, under the creation lock.
    void RegisterObjectInstanceIDs();

    // Checks the consistency of every queued object (game objects and
    // transforms first), then wakes all buckets in order, each sorted by
    // instance ID, with mode 3.
    void PersistentManagerAwakeFromLoad();
    void PersistentManagerAwakeFromLoad(int bucket, AwakeFromLoadMode mode);
    // Consistency checks first (game objects and transforms before the rest),
    // then the buckets in order; script behaviours by execution order.
    void AwakeFromLoad(AwakeFromLoadMode mode, bool checkConsistency);
    // Wakes one object alone; objects it references may not be read or
    // registered yet, so no consistency check runs here.
    static void PersistentManagerAwakeSingleObject(Object& object, AwakeFromLoadMode mode);

    static int DetermineQueueIndex(const Vorla::Type* type);
    const dynamic_array<Item>& GetItemArray(int bucket) const { return m_ItemArrays[bucket]; }

private:
    void CheckConsistencyOfBucket(int bucket);
    void AwakeBucket(int bucket, AwakeFromLoadMode mode);

    dynamic_array<Item> m_ItemArrays[kMaxQueues];
};
