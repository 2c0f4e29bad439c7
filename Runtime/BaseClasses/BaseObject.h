#pragma once
// The root of every engine object: identity (instance ID), type, memory label,
// hide flags, per-object events and the script twin; the process-wide map from
// instance ID to object; creation through a type's factory; deletion.
//
// Threads: the ID map is changed only under the object-creation lock; main-
// thread lookups take no lock. Events are used on the main thread.

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Containers/dynamic_array.h"

#include <cstdint>

class Object;
struct ScriptingObject;
typedef ScriptingObject* ScriptingObjectPtr;

template<bool kSwap> class StreamedBinaryWrite;
template<bool kSwap> class StreamedBinaryRead;
class RemapPPtrTransfer;
class GenerateTypeTreeTransfer;
class SafeBinaryRead;

// Process-wide flags set around sensitive callbacks.
enum ExecutionRestrictions
{
    kNoRestriction = 0,
    kDisableImmediateDestruction = 1,
    kDisableSendMessage = 4,
};
ExecutionRestrictions GetExecutionRestrictions();
// Returns the previous word so callers can restore it.
ExecutionRestrictions SetExecutionRestrictions(ExecutionRestrictions restrictions);

// A reference as stored inside a serialized file: local file index (0 the
// file itself) and local identifier (0 the null reference).
struct LocalSerializedObjectIdentifier
{
    int32_t localSerializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};

// The object's script twin: handle (-1 empty), weakness, cached script object.
struct ObjectScriptingHandle
{
    int64_t handle = -1;
    int32_t weakness = 0;
    ScriptingObjectPtr cachedObject = nullptr;

    bool IsEmpty() const { return handle == -1 && cachedObject == nullptr; }
};

enum EventKind
{
    kRendererBecameVisible = 0,
    kRendererBecameInvisible = 1,
    kDidDestroyObject = 2,
    kAnimatorClearedBindings = 3,
};

class Object
{
public:
    typedef void EventCallback(void* userData, Object* sender, int eventKind);

    enum HideFlags
    {
        kHideFlagsNone = 0,
        kHideInHierarchy = 1,
        kHideInspector = 2,
        kDontSaveInEditor = 4,
        kNotEditable = 8,
        kDontSaveInBuild = 16,
        kDontUnloadUnusedAsset = 32,
        kDontAllowDestruction = 64,
        kHideAndDontSave = 61,
    };

    static const Vorla::Type* GetTypeStatic() { return TypeOf<Object>(); }
    static const char* GetClassNameStatic() { return "Object"; }

    Object(MemLabelId label, ObjectCreationMode mode);
    virtual ~Object();

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in slot order after the destructors.
    virtual void MainThreadCleanup() {}
    virtual void AwakeFromLoad(AwakeFromLoadMode) {}
    virtual void AwakeFromLoadThreaded() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void SmartReset() {}
    virtual bool IsAScriptedObject() { return false; }
    virtual const Vorla::Type* GetTypeVirtualInternal() const { return TypeOf<Object>(); }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char*) {}
    virtual bool ShouldIgnoreInGarbageDependencyTracking() { return false; }
    virtual void SetHideFlags(HideFlags flags);
    virtual int64_t GetRuntimeMemorySize() const { return 0; }
    virtual void SetCachedScriptingObject(ScriptingObjectPtr object);
    virtual bool GetNeedsPerObjectTypeTree() const { return false; }
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<false>&) {}
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<false>&) {}
    virtual void VirtualRedirectTransfer(RemapPPtrTransfer&) {}
    virtual void VirtualRedirectTransfer(GenerateTypeTreeTransfer&) {}
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<true>&) {}
    virtual void VirtualRedirectTransfer(SafeBinaryRead&) {}
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<true>&) {}

    // Object stores nothing; every class begins its Transfer with its base's.
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}

    int32_t GetInstanceID() const { return m_InstanceID; }
    // Read from the cached runtime type index, without a virtual call.
    const Vorla::Type* GetType() const;
    uint32_t GetRuntimeTypeIndex() const { return m_Bits >> kTypeIndexShift; }
    bool Is(const Vorla::Type* type) const { return RTTI::IsDerivedFromIndex(GetRuntimeTypeIndex(), *type); }
    template<class T> bool Is() const { return Is(TypeOf<T>()); }
    const char* GetClassName() const;

    MemLabelId GetMemoryLabel() const { return MemLabelId{static_cast<int32_t>(m_Bits & kLabelMask)}; }
    HideFlags GetHideFlags() const { return static_cast<HideFlags>((m_Bits >> kHideFlagsShift) & 0x7F); }
    bool TestHideFlag(HideFlags flag) const { return (GetHideFlags() & flag) != 0; }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);

    const ObjectScriptingHandle& GetCachedScriptingHandle() const { return m_ScriptingHandle; }
    ObjectScriptingHandle& GetCachedScriptingHandle() { return m_ScriptingHandle; }

    // Events: entries run newest first. The same pair may be added twice.
    void AddEvent(EventCallback* callback, void* userData);
    void RemoveEvent(EventCallback* callback, void* userData);
    bool HasEvent(EventCallback* callback, void* userData) const;
    void InvokeEvent(int eventKind);
    bool HasEvents() const { return m_EventIndex != nullptr; }

    // Instance IDs and the map.
    static Object* AllocateAndAssignInstanceID(Object* object);
    static Object* AllocateAndAssignInstanceIDNoLock(Object* object);
    static void RegisterInstanceID(Object* object);
    static void RegisterInstanceIDNoLock(Object* object);
    // For the loader: the caller sets the ID before registering.
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    void CacheRuntimeTypeIndex();

    // Creates an object of the type; null when the type has no factory, the
    // factory gives null, or the object is not of the cast type.
    static Object* Produce(const Vorla::Type* castType, const Vorla::Type* type, int32_t instanceID, MemLabelId label,
                           ObjectCreationMode mode);

    // Lock-free lookup (main thread); null when not in memory.
    static Object* IDToPointer(int32_t instanceID);
    static void CheckInstanceIDsLoaded(int32_t* instanceIDs, int count);
    static void FindObjectsOfType(const Vorla::Type* type, dynamic_array<Object*>& result, bool sorted = false);
    static void FindInstanceIDsOfType(const Vorla::Type* type, dynamic_array<int32_t>& result, bool sorted = false);
    static size_t GetLoadedObjectCount();
    static size_t GetOffsetOfInstanceIdMember();

    // Object-base start-up and tear-down.
    static void StaticInitialize();
    static void StaticDestroy();
    static bool IsInitialized();

    // One registration of an event callback; pooled.
    struct EventEntry;

private:
    friend void delete_object_internal_step1(Object* object);
    friend void delete_object_internal_step2(Object* object);
    void ReleaseAllEvents();

    enum : uint32_t
    {
        kLabelMask = 0xFFF,
        kHideFlagsShift = 13,
        kPersistentBit = 1u << 20,
        kTypeIndexShift = 21,
        kTypeIndexMask = 0xFFE00000u,
    };

    int32_t m_InstanceID;
    uint32_t m_Bits;
    EventEntry* m_EventIndex;
    ObjectScriptingHandle m_ScriptingHandle;
};

template<class T>
inline T* dynamic_instanceID_cast(int32_t instanceID);

void LockObjectCreation();
void UnlockObjectCreation();

int32_t AllocateNextLowestInstanceID();

// Deletion. DestroySingleObject is the normal way to delete one object now;
// UnloadObject is for objects whose file is being unloaded (no unpersist);
// delete_object_internal is UnloadObject for callers that hold the lock.
void DestroySingleObject(Object* object);
void UnloadObject(Object* object);
void delete_object_internal(Object* object);
// The halves of a deletion: step 1 on the main thread under the lock (events,
// map, main-thread clean-up, ID cleared, twin released), step 2 the destructor
// and free, possibly on a worker.
void delete_object_internal_step1(Object* object);
void delete_object_internal_step2(Object* object);

// Dereferencing through the persistent manager.
Object* ReadObjectFromPersistentManager(int32_t instanceID);
Object* PreallocateObjectFromPersistentManager(int32_t instanceID, bool threaded);
Object* InstanceIDToObjectPartiallyLoadedThreadSafe(int32_t instanceID, bool threaded);
bool IsObjectAvailable(int32_t instanceID);
void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& identifier);
void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int32_t& instanceID);

// The lookup a PPtr dereference makes: the live object, else the persistent
// manager's (null for 0 and for IDs that are neither live nor loadable).
inline Object* InstanceIDToObject(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr ? object : ReadObjectFromPersistentManager(instanceID);
}

// What the object base asks of the persistent manager, which installs itself
// when it is created. Null members answer: nothing is loadable.
struct PersistentManagerHooks
{
    Object* (*readObject)(int32_t instanceID);
    Object* (*preallocateObject)(int32_t instanceID);
    Object* (*getPartiallyLoadedObject)(int32_t instanceID);
    bool (*isInstanceIDLoadable)(int32_t instanceID);
    void (*makeObjectUnpersistent)(int32_t instanceID, int mode);
    void (*instanceIDToLocalIdentifier)(int32_t instanceID, LocalSerializedObjectIdentifier& identifier);
    void (*localIdentifierToInstanceID)(const LocalSerializedObjectIdentifier& identifier, int32_t& instanceID);
};
void SetPersistentManagerHooks(const PersistentManagerHooks& hooks);
const PersistentManagerHooks& GetPersistentManagerHooks();

// What the object model asks of the scripting layer, which installs itself at
// start-up. Until then there is no script manager: twins are only cached
// pointers, deletion releases nothing, every type wakes in its default bucket
// and every execution order is 0.
struct ObjectScriptingHooks
{
    bool (*isScriptManagerPresent)();
    // Holds a non-null script object with a strong handle.
    void (*acquireStrong)(ObjectScriptingHandle& handle, ScriptingObjectPtr object);
    // Clears the script object's pointer back to the native object and
    // releases the handle.
    void (*release)(ObjectScriptingHandle& handle);
    // The awake-from-load bucket the execution-order manager names for a
    // type; 18 for none.
    int (*getCustomAwakeFromLoadQueueFor)(const Vorla::Type* type);
    int32_t (*getScriptExecutionOrder)(int32_t instanceID, const Vorla::Type* type);
    // Replaces this thread's record of the script behaviour being
    // transferred and returns the previous one.
    void* (*exchangeBehaviourBeingTransferred)(void* behaviour);
    // A script behaviour's script object and its class's instance size, for
    // its type tree; false for every other object.
    bool (*getScriptObjectForTypeTree)(Object& object, const void** scriptObject, size_t* size);
    // How a script behaviour's layout mismatch names its script ("probably
    // <class>?" or "script unknown or not yet loaded"), written into text;
    // false for every other object.
    bool (*describeScriptBehaviourForMismatch)(Object& object, char* text, size_t capacity);
};
void SetObjectScriptingHooks(const ObjectScriptingHooks& hooks);
const ObjectScriptingHooks& GetObjectScriptingHooks();

template<class T>
inline T* dynamic_instanceID_cast(int32_t instanceID)
{
    Object* object = InstanceIDToObject(instanceID);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

template<class T>
inline T* dynamic_pptr_cast(Object* object)
{
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}
