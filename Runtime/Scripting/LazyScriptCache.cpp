#include "Runtime/Scripting/LazyScriptCache.h"

#include "Runtime/Containers/hash_functions.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Core/String.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <cstring>

namespace
{
// The class handle followed by the name hash widened to 64 bits.
struct Key
{
    ScriptingClassPtr klass;
    uint64_t nameHash;
    bool operator==(const Key& other) const { return klass == other.klass && nameHash == other.nameHash; }
};
static_assert(sizeof(Key) == 16);

struct KeyHash
{
    uint32_t operator()(const Key& key) const { return core::HashStringBytes(&key, sizeof(key)); }
};

// The name is kept beside the result: two names of one hash must not answer
// for each other.
struct Entry
{
    ScriptingMethodPtr method = nullptr;
    core::string name{kMemLazyScriptCache};
};

typedef core::hash_map<Key, Entry, KeyHash> Map;
Map* gMap = nullptr;

void ClearCacheCallback()
{
    LazyScriptCache::ClearCache();
}

RegisterRuntimeInitializeAndCleanup gRegistration(&LazyScriptCache::StaticInitialize, &LazyScriptCache::StaticDestroy);
} // namespace

namespace LazyScriptCache
{
void StaticInitialize(void*)
{
    if (gMap == nullptr)
        gMap = VORLA_NEW(Map, kMemLazyScriptCache)(kMemLazyScriptCache);
    GlobalCallbacks::Get().assembliesLoaded.RegisterOnce(&ClearCacheCallback);
}

void StaticDestroy(void*)
{
    GlobalCallbacks::Get().assembliesLoaded.Unregister(&ClearCacheCallback);
    if (gMap != nullptr)
        VORLA_DELETE(gMap, kMemLazyScriptCache);
}

void ClearCache()
{
    // A fresh map gives the storage back.
    if (gMap != nullptr)
    {
        VORLA_DELETE(gMap, kMemLazyScriptCache);
        gMap = VORLA_NEW(Map, kMemLazyScriptCache)(kMemLazyScriptCache);
    }
}

ScriptingMethodPtr FindAndCacheMethod(ScriptingClassPtr klass, const char* name)
{
    if (gMap == nullptr)
        StaticInitialize();
    const Key key{klass, core::HashStringBytes(name, std::strlen(name))};
    auto found = gMap->find(key);
    if (found != gMap->end() && found->second.name == name)
        return found->second.method;
    ScriptingMethodPtr method = Scripting::GetMethodWithSearchOptions(klass, name, ScriptingMethodFiltering::kInstanceMethods);
    // A name sharing another's hash is searched every time; the first keeps the entry.
    if (found == gMap->end())
    {
        Entry& entry = (*gMap)[key];
        entry.method = method;
        entry.name.assign(name);
    }
    return method;
}

size_t GetEntryCount()
{
    return gMap != nullptr ? gMap->size() : 0;
}
} // namespace LazyScriptCache

namespace Scripting
{
ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name)
{
    return LazyScriptCache::FindAndCacheMethod(klass, name);
}
} // namespace Scripting
