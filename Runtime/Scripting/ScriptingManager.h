#pragma once
// The base of the script manager (manager-context slot 5): the run-time
// script assets, the common class table, the managed class of every native
// type and the registry of per-class script caches. Main thread; the tables
// are read from other threads once built.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/vector_map.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <map>

struct MonoScriptCache;

// Not a registered class of its own: the stored manager is a MonoManager.
class ScriptingManager : public GlobalGameManager
{
public:
    typedef GlobalGameManager Super;
    ScriptingManager(MemLabelId label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    virtual bool IsTrustedToken(const char*) { return false; }

    CommonScriptingClasses& GetCommonScriptingClasses() { return m_CommonScriptingClasses; }
    MonoScriptManager& GetScriptManager() { return m_MonoScriptManager; }

    // Every native type's managed class: its own or its nearest base type's.
    void RebuildNativeTypeToScriptingClass();
    void AddOutOfHierarchyNativeTypeToScriptingClass(const Vorla::Type* type, ScriptingClassPtr klass);
    // The native type mapped to exactly this class, or null.
    const Vorla::Type* NativeTypeForScriptingClass(ScriptingClassPtr klass) const;
    ScriptingClassPtr ClassForNativeType(const Vorla::Type* type) const;
    // A new managed object without a constructor; null for a null class.
    ScriptingObjectPtr CreateInstance(ScriptingClassPtr klass);

    // The cache registry is shared with the loading thread, which builds
    // script assets' caches: these take the registry's lock.
    MonoScriptCache* GetMonoScriptCache(int64_t key) const;
    // The cache registered under the new cache's key; when there is none the
    // new one is entered and returned. A caller that gets another cache back
    // frees its own.
    MonoScriptCache* RegisterOrGetScriptCache(MonoScriptCache* cache);
    // Enters the cache under its key unless one is there; the cache's first
    // reference (from its creation) is then the registry's.
    void RegisterScriptCache(MonoScriptCache* cache);
    // Called by a cache whose count dropped and is above 0: when only the
    // registry's reference is left, the entry goes and the cache is freed.
    void NotifyScriptCacheRelease(int64_t key);
    size_t GetScriptCacheCount() const { return m_ScriptCaches.size(); }

    void InitializeSynchronizationContext();
    int GetScriptingRuntimeVersion() const { return 0; }

protected:
    MonoScriptManager m_MonoScriptManager;
    CommonScriptingClasses m_CommonScriptingClasses;
    dynamic_array<ScriptingClassPtr> m_ScriptingClassForType;
    mutable Mutex m_ScriptCachesMutex;
    std::map<int64_t, MonoScriptCache*> m_ScriptCaches;
    vector_map<ScriptingClassPtr, const Vorla::Type*> m_ClassToType;
};

template<class TransferFunction>
void ScriptingManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// The manager in slot 5; null while none exists.
ScriptingManager* GetScriptingManagerPtr();
ScriptingManager& GetScriptingManager();
