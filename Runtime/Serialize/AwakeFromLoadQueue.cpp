#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <algorithm>

class Transform;
class MonoBehaviour;
class GameObject;
class TerrainData;
class Animator;
class Rigidbody;
class Rigidbody2D;
class CompositeCollider2D;
class Collider2D;
class SortingGroup;
class Grid;
class Tilemap;
class GameManager;
class Material;
class Shader;
class Texture;
namespace UI { class Canvas; }
namespace Vorla { class Component; }

namespace
{
// The thread's record of the script behaviour being transferred is cleared
// while hooks run, and restored afterwards.
class ScopedDisableSerializationSafeCheck
{
public:
    ScopedDisableSerializationSafeCheck()
    {
        m_Exchange = GetObjectScriptingHooks().exchangeBehaviourBeingTransferred;
        if (m_Exchange != nullptr)
            m_Previous = m_Exchange(nullptr);
    }
    ~ScopedDisableSerializationSafeCheck()
    {
        if (m_Exchange != nullptr)
            m_Exchange(m_Previous);
    }

private:
    void* (*m_Exchange)(void*) = nullptr;
    void* m_Previous = nullptr;
};

bool IsExactly(const Vorla::Type* type, const Vorla::Type* other)
{
    return type == other;
}
} // namespace

AwakeFromLoadQueue::AwakeFromLoadQueue(MemLabelId label)
{
    for (dynamic_array<Item>& items : m_ItemArrays)
        items.set_memory_label(label);
}

void AwakeFromLoadQueue::Reserve(size_t n)
{
    for (int i = 1; i < kMaxQueues; ++i)
        m_ItemArrays[i].reserve(n);
}

int AwakeFromLoadQueue::DetermineQueueIndex(const Vorla::Type* type)
{
    const ObjectScriptingHooks& hooks = GetObjectScriptingHooks();
    if (hooks.getCustomAwakeFromLoadQueueFor != nullptr)
    {
        const int custom = hooks.getCustomAwakeFromLoadQueueFor(type);
        if (custom >= 0 && custom < kMaxQueues)
            return custom;
    }

    if (type->IsDerivedFrom<Transform>())
        return 2;
    if (IsExactly(type, TypeOf<MonoBehaviour>()))
        return 17;
    if (IsExactly(type, TypeOf<GameObject>()))
        return 1;
    if (IsExactly(type, TypeOf<TerrainData>()))
        return 6;
    if (IsExactly(type, TypeOf<Animator>()))
        return 15;
    if (IsExactly(type, TypeOf<Rigidbody>()) || IsExactly(type, TypeOf<Rigidbody2D>()))
        return 11;
    if (IsExactly(type, TypeOf<CompositeCollider2D>()))
        return 12;
    if (type->IsDerivedFrom<Collider2D>())
        return 13;
    if (IsExactly(type, TypeOf<UI::Canvas>()))
        return 8;
    if (IsExactly(type, TypeOf<SortingGroup>()))
        return 16;
    if (IsExactly(type, TypeOf<Grid>()))
        return 9;
    if (IsExactly(type, TypeOf<Tilemap>()))
        return 10;
    if (type->IsDerivedFrom<Vorla::Component>())
        return 14;
    if (type->IsDerivedFrom<GameManager>())
        return 0;
    if (IsExactly(type, TypeOf<Material>()))
        return 5;
    if (IsExactly(type, TypeOf<Shader>()))
        return 4;
    if (type->IsDerivedFrom<Texture>())
        return 3;
    return 7;
}

void AwakeFromLoadQueue::Add(Object& object, const TypeTree*, bool, int)
{
    const Vorla::Type* type = object.GetType();
    m_ItemArrays[DetermineQueueIndex(type)].push_back(Item{&object, object.GetInstanceID(), type});
}

void AwakeFromLoadQueue::Clear()
{
    for (dynamic_array<Item>& items : m_ItemArrays)
    {
        items.clear();
        items.shrink_to_fit();
    }
}

bool AwakeFromLoadQueue::IsEmpty() const
{
    for (const dynamic_array<Item>& items : m_ItemArrays)
    {
        if (!items.empty())
            return false;
    }
    return true;
}

void AwakeFromLoadQueue::RegisterObjectInstanceIDs()
{
    LockObjectCreation();
    for (dynamic_array<Item>& items : m_ItemArrays)
    {
        for (Item& item : items)
            Object::RegisterInstanceIDNoLock(item.object);
    }
    UnlockObjectCreation();
}

void AwakeFromLoadQueue::CheckConsistencyOfBucket(int bucket)
{
    for (const Item& item : m_ItemArrays[bucket])
    {
        if (Object* object = InstanceIDToObject(item.instanceID))
            object->CheckConsistency();
    }
}

void AwakeFromLoadQueue::AwakeBucket(int bucket, AwakeFromLoadMode mode)
{
    // Objects destroyed by an earlier awake are skipped.
    for (size_t i = 0; i < m_ItemArrays[bucket].size(); ++i)
    {
        if (Object* object = InstanceIDToObject(m_ItemArrays[bucket][i].instanceID))
            object->AwakeFromLoad(mode);
    }
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad()
{
    // Loaded data is repaired before it wakes (a child listed by a parent it
    // does not name, an empty level list...): game objects and transforms
    // first, as for any checked load.
    {
        ScopedDisableSerializationSafeCheck disableCheck;
        CheckConsistencyOfBucket(kGameObjectQueue);
        CheckConsistencyOfBucket(kTransformQueue);
    }
    for (int i = 0; i < kMaxQueues; ++i)
    {
        if (i != kGameObjectQueue && i != kTransformQueue)
        {
            ScopedDisableSerializationSafeCheck disableCheck;
            CheckConsistencyOfBucket(i);
        }
        PersistentManagerAwakeFromLoad(i, kDidLoadFromDisk);
    }
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad(int bucket, AwakeFromLoadMode mode)
{
    dynamic_array<Item>& items = m_ItemArrays[bucket];
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });

    ScopedDisableSerializationSafeCheck disableCheck;
    // Game objects may not send messages while they wake.
    const bool restrict = bucket == kGameObjectQueue;
    ExecutionRestrictions previous = kNoRestriction;
    if (restrict)
        previous = SetExecutionRestrictions(kDisableSendMessage);
    AwakeBucket(bucket, mode);
    if (restrict)
        SetExecutionRestrictions(previous);
}

void AwakeFromLoadQueue::AwakeFromLoad(AwakeFromLoadMode mode, bool checkConsistency)
{
    ScopedDisableSerializationSafeCheck disableCheck;
    if (checkConsistency)
    {
        CheckConsistencyOfBucket(kGameObjectQueue);
        CheckConsistencyOfBucket(kTransformQueue);
    }

    for (int bucket = 0; bucket < kMaxQueues; ++bucket)
    {
        if (bucket == kMonoBehaviourQueue)
        {
            int32_t (*order)(int32_t, const Vorla::Type*) = GetObjectScriptingHooks().getScriptExecutionOrder;
            dynamic_array<Item>& items = m_ItemArrays[bucket];
            std::sort(items.begin(), items.end(), [order](const Item& a, const Item& b) {
                const int32_t orderA = order != nullptr ? order(a.instanceID, a.type) : 0;
                const int32_t orderB = order != nullptr ? order(b.instanceID, b.type) : 0;
                if (orderA != orderB)
                    return orderA < orderB;
                return a.instanceID > b.instanceID;
            });
        }
        if (checkConsistency && bucket != kGameObjectQueue && bucket != kTransformQueue)
            CheckConsistencyOfBucket(bucket);
        AwakeBucket(bucket, mode);
    }
}

void AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(Object& object, AwakeFromLoadMode mode)
{
    ScopedDisableSerializationSafeCheck disableCheck;
    object.AwakeFromLoad(mode);
}
