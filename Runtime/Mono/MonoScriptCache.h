#pragma once
// The run-time record of one script class, shared by every script asset and
// script component of that class: its script type, execution order and the
// resolved callback and engine-message methods. Reference counted
// atomically (the loading thread may create and retain caches); the script
// manager's registry holds one reference of its own.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <atomic>
#include <cstdint>

class Object;
struct CommonScriptingClasses;
struct CachedSerializationData;

enum MonoScriptType
{
    kScriptTypeMonoBehaviourDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeEditorScriptableObjectDerived = 2,
    kScriptTypeNotInitialized = -1,
    kScriptTypeNothingDerived = -2,
    kScriptTypeClassNotFound = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeScriptMissing = -7,
};

inline bool IsValidScriptType(int type)
{
    return type >= kScriptTypeMonoBehaviourDerived && type <= kScriptTypeEditorScriptableObjectDerived;
}
inline bool IsScriptableObjectScriptType(int type)
{
    return type == kScriptTypeScriptableObjectDerived || type == kScriptTypeEditorScriptableObjectDerived;
}

// Callback slots of the method table; engine message m is at
// kScriptCallbackCount + m.
enum ScriptCallbackSlot
{
    kSlotUpdate = 0,
    kSlotLateUpdate = 1,
    kSlotFixedUpdate = 2,
    kSlotAwake = 3,
    kSlotInternalAwake = 4,
    kSlotStart = 5,
    kSlotMain = 6,
    kSlotRenderObject = 7,
    kSlotOnEnable = 8,
    kSlotOnDisable = 9,
    kSlotOnDisableInternal = 10,
    kSlotCoroutineStart = 11,
    kSlotCoroutineMain = 12,
    kSlotRenderImage = 13,
    kSlotDrawGizmos = 14,
    kSlotGUI = 15,
    kSlotValidate = 16,
    kSlotSerializeNetView = 17,
    kSlotNetworkInstantiate = 18,
    kSlotOnDestroy = 19,
    kSlotAudioFilterRead = 20,
    kSlotDidApplyAnimationProperties = 21,
    kSlotFirstAnimation = 22,
    kScriptCallbackCount = 29,
};

// Editor flag of the script asset; cache creation does not read it.
typedef int InitScriptingCacheType;

struct MonoScriptCache
{
    std::atomic<int32_t> refCount{1};
    ScriptingClassPtr klass = nullptr;
    dynamic_array<ScriptingMethodPtr> methods;
    int32_t scriptType = kScriptTypeNotInitialized;
    int64_t classKey = 0;
    uint8_t isStateMachineBehaviour = 0;
    uint8_t isSharedBetweenAnimators = 0;
    int32_t executionOrder = 0;
    // The class's serialization command queues: installed once by compare
    // and swap on the first transfer (any thread), freed with this record.
    std::atomic<CachedSerializationData*> serializationCache{nullptr};

    MonoScriptCache();
    ~MonoScriptCache();

    // Adds a reference and enters the cache into the script manager's registry.
    void Retain();
    // Drops a reference; the last one frees the cache.
    void Release();
    int32_t RefCount() const { return refCount.load(); }
    ScriptingMethodPtr GetMethod(int slot) const
    {
        return slot >= 0 && (size_t)slot < methods.size() ? methods[slot] : nullptr;
    }
};

// The registry key of a class: the bitwise complement of its handle.
inline int64_t ScriptCacheKeyForClass(ScriptingClassPtr klass)
{
    return ~(int64_t)(intptr_t)klass;
}

// A new cache (reference count 1); the context gives the instance ID of its
// log entries.
MonoScriptCache* CreateMonoScriptCache(const char* name, ScriptingClassPtr klass, InitScriptingCacheType cacheType,
                                       Object* context, int executionOrder);
// The registered cache of the class (a non-zero order overwrites its order;
// no reference added), else a new one.
MonoScriptCache* FindOrCreateMonoScriptCache(ScriptingClassPtr klass, InitScriptingCacheType cacheType, Object* context,
                                             int executionOrder);

// While the engine-wide callbacks for a new cache run: that cache.
MonoScriptCache* GetScriptCacheBeingCreated();

bool IsCoroutine(ScriptingMethodPtr method, const CommonScriptingClasses& common);
// Exactly `count` parameters, each the root object class or a class the
// expected one derives from; otherwise one error and false.
bool CheckMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected, int count,
                           Object* context);

typedef ScriptingMethodPtr (*ValidateMethodCallback)(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);
// Names and validates a callback slot; the animation module registers slots 22-28.
void RegisterValidateMethodCallback(int slot, ValidateMethodCallback callback, const char* name);

core::string FormatScriptTypeError(int type, const char* className);
// "A/B" for class B nested in A.
void AppendNestedClassName(ScriptingClassPtr klass, core::string& out);
