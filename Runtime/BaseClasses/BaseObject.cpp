#include "Runtime/BaseClasses/BaseObject.h"

#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/BaseClasses/HierarchyVersion.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

struct Object::EventEntry
{
    void* userData;
    EventEntry* next;
    EventCallback* callback;
    std::atomic<int32_t> referenceCount;
};

namespace
{
typedef core::hash_map<int32_t, Object*> InstanceIDToObjectMap;

// Constructed before start-up, as a process-wide static.
Mutex gCreateObjectMutex;
std::atomic<int64_t> gLowestInstanceID{-10};
std::atomic<int> gExecutionRestrictions{kNoRestriction};

struct BaseObjectManagerContainer
{
    // 65,536 buckets from the start, so loading large scenes does not rehash.
    BaseObjectManagerContainer() : idToPointer(kMemBaseObject) { idToPointer.reserve(65536 * 2 / 3); }
    InstanceIDToObjectMap idToPointer;
};
BaseObjectManagerContainer* gBaseObjectManagerContainer = nullptr;

PersistentManagerHooks gPersistentManagerHooks = {};
ObjectScriptingHooks gScriptingHooks = {};

InstanceIDToObjectMap* IDMap()
{
    return gBaseObjectManagerContainer != nullptr ? &gBaseObjectManagerContainer->idToPointer : nullptr;
}

// The pool event entries come from; events are a main-thread affair.
struct EventManager
{
    explicit EventManager(MemLabelId label) : pool(label, false, "EventManager", 32, 4096) {}
    MemoryPool pool;
};
static_assert(sizeof(Object::EventEntry) <= 32, "event entries are 32-byte pool blocks");

RuntimeStatic<EventManager> s_EventManager("EventManager", "BaseObject", kMemManager, 16,
                                           kRuntimeStaticCreateOnFirstAccess, 0);

Object::EventEntry* AllocateEventEntry()
{
    return new (s_EventManager->pool.Allocate()) Object::EventEntry();
}

void ReleaseEventEntry(Object::EventEntry* entry)
{
    if (entry->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        entry->~EventEntry();
        s_EventManager->pool.Deallocate(entry);
    }
}

void InsertIntoMap(Object* object)
{
    if (InstanceIDToObjectMap* map = IDMap())
        (*map)[object->GetInstanceID()] = object;
}

void BaseObjectStaticInitialize(void*)
{
    Object::StaticInitialize();
}

void BaseObjectStaticDestroy(void*)
{
    Object::StaticDestroy();
}

RegisterRuntimeInitializeAndCleanup s_BaseObjectRegistration(&BaseObjectStaticInitialize, &BaseObjectStaticDestroy, -10);
} // namespace

ExecutionRestrictions GetExecutionRestrictions()
{
    return static_cast<ExecutionRestrictions>(gExecutionRestrictions.load(std::memory_order_relaxed));
}

ExecutionRestrictions SetExecutionRestrictions(ExecutionRestrictions restrictions)
{
    return static_cast<ExecutionRestrictions>(gExecutionRestrictions.exchange(restrictions));
}

void LockObjectCreation()
{
    gCreateObjectMutex.Lock();
}

void UnlockObjectCreation()
{
    gCreateObjectMutex.Unlock();
}

int32_t AllocateNextLowestInstanceID()
{
    const int64_t next = gLowestInstanceID.fetch_sub(2, std::memory_order_seq_cst) - 2;
    return static_cast<int32_t>(next);
}

Object::Object(MemLabelId label, ObjectCreationMode)
    : m_InstanceID(0),
      m_Bits(static_cast<uint32_t>(label.identifier) | kTypeIndexMask),
      m_EventIndex(nullptr)
{
}

Object::~Object()
{
}

const Vorla::Type* Object::GetType() const
{
    return static_cast<const Vorla::Type*>(RTTI::ms_runtimeTypes.Types[GetRuntimeTypeIndex()]);
}

const char* Object::GetClassName() const
{
    return GetType()->GetName();
}

void Object::SetHideFlags(HideFlags flags)
{
    m_Bits = (m_Bits & ~(0x7Fu << kHideFlagsShift)) | ((static_cast<uint32_t>(flags) & 0x7Fu) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    m_Bits = persistent ? (m_Bits | kPersistentBit) : (m_Bits & ~kPersistentBit);
}

void Object::CacheRuntimeTypeIndex()
{
    const uint32_t index = GetTypeVirtualInternal()->GetRuntimeTypeIndex();
    m_Bits = (m_Bits & ~kTypeIndexMask) | (index << kTypeIndexShift);
}

void Object::SetCachedScriptingObject(ScriptingObjectPtr object)
{
    HierarchyVersion::Bump();
    if (object != nullptr)
    {
        if (gScriptingHooks.acquireStrong != nullptr)
            gScriptingHooks.acquireStrong(m_ScriptingHandle, object);
        else
            m_ScriptingHandle.cachedObject = object;
        return;
    }
    if (m_ScriptingHandle.IsEmpty())
        return;
    if (gScriptingHooks.release != nullptr)
        gScriptingHooks.release(m_ScriptingHandle);
    m_ScriptingHandle = ObjectScriptingHandle();
}

void Object::AddEvent(EventCallback* callback, void* userData)
{
    EventEntry* entry = AllocateEventEntry();
    entry->userData = userData;
    entry->callback = callback;
    entry->referenceCount.store(1, std::memory_order_relaxed);
    entry->next = m_EventIndex;
    m_EventIndex = entry;
}

void Object::RemoveEvent(EventCallback* callback, void* userData)
{
    for (EventEntry** link = &m_EventIndex; *link != nullptr; link = &(*link)->next)
    {
        EventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            ReleaseEventEntry(entry);
            return;
        }
    }
}

bool Object::HasEvent(EventCallback* callback, void* userData) const
{
    for (const EventEntry* entry = m_EventIndex; entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void Object::InvokeEvent(int eventKind)
{
    // The walk holds its own reference on every entry, taken up front, so
    // entries a callback removes stay valid. The entries are walked from a
    // snapshot: a callback that unlinks an entry the walk has not reached
    // would otherwise make the walk skip it and never drop that reference.
    EventEntry* inlineEntries[16];
    dynamic_array<EventEntry*> moreEntries(kMemTempAlloc);
    EventEntry** entries = inlineEntries;
    size_t count = 0;
    for (EventEntry* entry = m_EventIndex; entry != nullptr; entry = entry->next)
        ++count;
    if (count > 16)
    {
        moreEntries.resize_uninitialized(count);
        entries = moreEntries.data();
    }
    size_t i = 0;
    for (EventEntry* entry = m_EventIndex; entry != nullptr; entry = entry->next)
    {
        entry->referenceCount.fetch_add(1, std::memory_order_acq_rel);
        entries[i++] = entry;
    }

    for (i = 0; i < count; ++i)
    {
        EventEntry* entry = entries[i];
        // Above 1: still registered.
        if (entry->referenceCount.load(std::memory_order_acquire) > 1)
            entry->callback(entry->userData, this, eventKind);
        ReleaseEventEntry(entry);
    }
}

void Object::ReleaseAllEvents()
{
    EventEntry* entry = m_EventIndex;
    m_EventIndex = nullptr;
    while (entry != nullptr)
    {
        EventEntry* next = entry->next;
        ReleaseEventEntry(entry);
        entry = next;
    }
}

Object* Object::AllocateAndAssignInstanceID(Object* object)
{
    Mutex::AutoLock lock(gCreateObjectMutex);
    return AllocateAndAssignInstanceIDNoLock(object);
}

Object* Object::AllocateAndAssignInstanceIDNoLock(Object* object)
{
    object->m_InstanceID = AllocateNextLowestInstanceID();
    object->CacheRuntimeTypeIndex();
    InsertIntoMap(object);
    return object;
}

void Object::RegisterInstanceID(Object* object)
{
    Mutex::AutoLock lock(gCreateObjectMutex);
    InsertIntoMap(object);
}

void Object::RegisterInstanceIDNoLock(Object* object)
{
    object->CacheRuntimeTypeIndex();
    InsertIntoMap(object);
}

Object* Object::Produce(const Vorla::Type* castType, const Vorla::Type* type, int32_t instanceID, MemLabelId label,
                        ObjectCreationMode mode)
{
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    // The factory runs outside the creation lock; only the ID steps take it.
    Object* object = type->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        object->CacheRuntimeTypeIndex();
        if (mode == kCreateObjectDefaultNoLock)
            RegisterInstanceIDNoLock(object);
        else if (mode == kCreateObjectDefault)
            RegisterInstanceID(object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
        AllocateAndAssignInstanceIDNoLock(object);
    else
        AllocateAndAssignInstanceID(object);

    if (castType == nullptr || object->Is(castType))
        return object;
    object->Reset();
    DestroySingleObject(object);
    return nullptr;
}

Object* Object::IDToPointer(int32_t instanceID)
{
    InstanceIDToObjectMap* map = IDMap();
    if (map == nullptr)
        return nullptr;
    InstanceIDToObjectMap::iterator found = map->lookup(instanceID);
    return found != map->end() ? found->second : nullptr;
}

void Object::CheckInstanceIDsLoaded(int32_t* instanceIDs, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (IDToPointer(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

void Object::FindObjectsOfType(const Vorla::Type* type, dynamic_array<Object*>& result, bool sorted)
{
    InstanceIDToObjectMap* map = IDMap();
    if (type == nullptr || map == nullptr)
        return;
    const size_t first = result.size();
    for (const auto& entry : *map)
    {
        if (entry.second != nullptr && entry.second->Is(type))
            result.push_back(entry.second);
    }
    if (sorted)
        std::sort(result.begin() + first, result.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void Object::FindInstanceIDsOfType(const Vorla::Type* type, dynamic_array<int32_t>& result, bool sorted)
{
    InstanceIDToObjectMap* map = IDMap();
    if (type == nullptr || map == nullptr)
        return;
    const size_t first = result.size();
    for (const auto& entry : *map)
    {
        if (entry.second != nullptr && entry.second->Is(type))
            result.push_back(entry.first);
    }
    if (sorted)
        std::sort(result.begin() + first, result.end());
}

size_t Object::GetLoadedObjectCount()
{
    InstanceIDToObjectMap* map = IDMap();
    return map != nullptr ? map->size() : 0;
}

// The script bridge reads IDs at this offset; every compiler we build with
// lays the members out after the vtable pointer in declaration order.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
size_t Object::GetOffsetOfInstanceIdMember()
{
    return offsetof(Object, m_InstanceID);
}
#pragma GCC diagnostic pop

void Object::StaticInitialize()
{
    if (gBaseObjectManagerContainer != nullptr)
        return;
    gBaseObjectManagerContainer = VORLA_NEW(BaseObjectManagerContainer, kMemBaseObject)();
    TypeManager::InitializeGlobalInstance();

    TypeRegistrationDesc desc{};
    desc.init.className = "Object";
    desc.init.persistentTypeID = 0;
    desc.init.size = static_cast<int32_t>(sizeof(Object));
    desc.init.isAbstract = true;
    desc.init.factory = &detail::ProduceAbstractObject;
    desc.type = &TypeContainer<Object>::rtti;
    GlobalRegisterType(desc);
}

void Object::StaticDestroy()
{
    if (gBaseObjectManagerContainer == nullptr)
        return;
    TypeManager::CleanupGlobalInstance();
    VORLA_DELETE(gBaseObjectManagerContainer, kMemBaseObject);
}

bool Object::IsInitialized()
{
    return gBaseObjectManagerContainer != nullptr;
}

void delete_object_internal_step1(Object* object)
{
    HierarchyVersion::Bump();
    if (object->m_EventIndex != nullptr)
    {
        object->InvokeEvent(kDidDestroyObject);
        object->ReleaseAllEvents();
    }
    if (InstanceIDToObjectMap* map = IDMap())
        map->erase(object->m_InstanceID);
    object->MainThreadCleanup();
    object->m_InstanceID = 0;
    if (gScriptingHooks.isScriptManagerPresent != nullptr && gScriptingHooks.isScriptManagerPresent() &&
        !object->m_ScriptingHandle.IsEmpty())
        object->SetCachedScriptingObject(nullptr);
}

void delete_object_internal_step2(Object* object)
{
    const MemLabelId label = object->GetMemoryLabel();
    object->~Object();
    free_alloc_internal(object, label);
}

void delete_object_internal(Object* object)
{
    if (object == nullptr)
        return;
    delete_object_internal_step1(object);
    delete_object_internal_step2(object);
}

void UnloadObject(Object* object)
{
    if (object == nullptr)
        return;
    Mutex::AutoLock lock(gCreateObjectMutex);
    delete_object_internal(object);
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent() && gPersistentManagerHooks.makeObjectUnpersistent != nullptr)
        gPersistentManagerHooks.makeObjectUnpersistent(object->GetInstanceID(), 1);
    Mutex::AutoLock lock(gCreateObjectMutex);
    delete_object_internal(object);
}

Object* ReadObjectFromPersistentManager(int32_t instanceID)
{
    if (instanceID <= 0 || gPersistentManagerHooks.readObject == nullptr)
        return nullptr;
    return gPersistentManagerHooks.readObject(instanceID);
}

Object* PreallocateObjectFromPersistentManager(int32_t instanceID, bool threaded)
{
    if (!threaded)
        return InstanceIDToObject(instanceID);
    if (instanceID == 0 || gPersistentManagerHooks.preallocateObject == nullptr)
        return nullptr;
    return gPersistentManagerHooks.preallocateObject(instanceID);
}

Object* InstanceIDToObjectPartiallyLoadedThreadSafe(int32_t instanceID, bool threaded)
{
    if (!threaded)
        return InstanceIDToObject(instanceID);
    {
        Mutex::AutoLock lock(gCreateObjectMutex);
        if (Object* object = Object::IDToPointer(instanceID))
            return object;
    }
    if (gPersistentManagerHooks.getPartiallyLoadedObject == nullptr)
        return nullptr;
    return gPersistentManagerHooks.getPartiallyLoadedObject(instanceID);
}

bool IsObjectAvailable(int32_t instanceID)
{
    if (Object::IDToPointer(instanceID) != nullptr)
        return true;
    return gPersistentManagerHooks.isInstanceIDLoadable != nullptr && gPersistentManagerHooks.isInstanceIDLoadable(instanceID);
}

void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& identifier)
{
    identifier = LocalSerializedObjectIdentifier();
    if (gPersistentManagerHooks.instanceIDToLocalIdentifier != nullptr)
        gPersistentManagerHooks.instanceIDToLocalIdentifier(instanceID, identifier);
}

void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int32_t& instanceID)
{
    instanceID = 0;
    if (gPersistentManagerHooks.localIdentifierToInstanceID != nullptr)
        gPersistentManagerHooks.localIdentifierToInstanceID(identifier, instanceID);
}

void SetPersistentManagerHooks(const PersistentManagerHooks& hooks)
{
    gPersistentManagerHooks = hooks;
}

void SetObjectScriptingHooks(const ObjectScriptingHooks& hooks)
{
    gScriptingHooks = hooks;
}

const ObjectScriptingHooks& GetObjectScriptingHooks()
{
    return gScriptingHooks;
}

const PersistentManagerHooks& GetPersistentManagerHooks()
{
    return gPersistentManagerHooks;
}
