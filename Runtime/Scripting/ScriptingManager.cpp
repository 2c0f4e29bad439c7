/*
 * Maps native types to managed classes and back, and keeps a locked registry of script caches by
 * class key. RebuildNativeTypeToScriptingClass fills both directions: an array by runtime type
 * index, where a type without a class of its own takes its nearest base's, and a class-to-type map
 * of own matches plus a few types outside the Object hierarchy. The map is filled unsorted and
 * sorted at the end, so lookups have to wait for the rebuild to finish. The registry counts as the
 * holder of one reference per cache, and NotifyScriptCacheRelease gives it up when no other is
 * left.
 */
#include "Runtime/Scripting/ScriptingManager.h"

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
// Tried in this order; the first namespace that has the class name wins.
const char* const kModuleNamespaces[] = {"VorlaEngine", "VorlaEngine.Audio", "VorlaEngine.Playables", "VorlaEngine.Playables.Audio",
                                         "VorlaEngine.U2D", "VorlaEngine.AI", "VorlaEngine.Profiling", "VorlaEngine.XR",
                                         "VorlaEngine.Rendering", "VorlaEngine.Tilemaps", "VorlaEngine.Video"};

ScriptingClassPtr FindScriptingClassForClassName(const char* className, const char* moduleName)
{
    // Module "Audio", for example, gives "VorlaEngine.AudioModule.dll".
    const core::string assembly = Format("VorlaEngine.%sModule.dll", moduleName);
    for (const char* nameSpace : kModuleNamespaces)
    {
        if (ScriptingClassPtr klass = scripting_class_from_fullname(assembly.c_str(), nameSpace, className))
            return klass;
    }
    return nullptr;
}

// The type's module assembly first; a type registered in a native namespace
// named after a module (UI) is looked for in that module's assembly too.
ScriptingClassPtr FindScriptingClassForNativeType(const Vorla::Type* type, ScriptingClassPtr objectClass)
{
    ScriptingClassPtr klass = FindScriptingClassForClassName(type->GetName(), type->GetModule());
    // Types of the other modules name theirs only by namespace ("UI", "TextRendering").
    const char* nameSpace = type->GetNamespace();
    // The namespace now serves as the module name: "UI" leads to "VorlaEngine.UIModule.dll". When
    // it equals the module, the lookup would only repeat the first one.
    if (klass == nullptr && nameSpace != nullptr && nameSpace[0] != '\0' && std::strcmp(nameSpace, type->GetModule()) != 0)
        klass = FindScriptingClassForClassName(type->GetName(), nameSpace);
    // Without the Object class the ancestry test below can't be made, so the type counts as having
    // no class.
    if (klass == nullptr || objectClass == nullptr)
        return nullptr;
    // A class that merely shares the type's name is rejected: it has to be Object itself or derive
    // from it.
    return klass == objectClass || scripting_class_is_subclass_of(klass, objectClass) ? klass : nullptr;
}
} // namespace

ScriptingManager::ScriptingManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_CommonScriptingClasses{}, m_ScriptingClassForType(kMemScriptManager)
{
}

ScriptingManager::~ScriptingManager()
{
    // Caches still registered here are released by their holders first; the
    // registry's own references go with it.
    for (auto& entry : m_ScriptCaches)
    {
        MonoScriptCache* cache = entry.second;
        // fetch_sub returns the count before the subtraction, so 1 means the registry held the
        // last reference. A cache with a count of 3 drops to 2 and stays with its other holders.
        if (cache->refCount.fetch_sub(1) == 1)
            VORLA_DELETE(cache, kMemScriptManager);
    }
    m_ScriptCaches.clear();
}

void ScriptingManager::RebuildNativeTypeToScriptingClass()
{
    dynamic_array<const Vorla::Type*> types(kMemTempAlloc);
    TypeOf<Object>()->FindAllDerivedClasses(types);
    m_ScriptingClassForType.clear();
    // The slots start as null, so a type the loop leaves out reads as having no class.
    m_ScriptingClassForType.resize_initialized(Vorla::Type::GetTypeCount(), nullptr);
    m_ClassToType.clear();

    ScriptingClassPtr objectClass = scripting_class_from_fullname("VorlaEngine.dll", "VorlaEngine", "Object");
    const Vorla::Type* root = TypeOf<Object>();
    for (const Vorla::Type* type : types)
    {
        // A type with no runtime index, or one past the table, can't be stored. ClassForNativeType
        // makes the same test and answers null for it.
        if (!type->HasValidRuntimeTypeIndex() || type->GetRuntimeTypeIndex() >= m_ScriptingClassForType.size())
            continue;
        ScriptingClassPtr own = FindScriptingClassForNativeType(type, objectClass);
        ScriptingClassPtr klass = own;
        // Walks up until a base has a class, and no further than the root. If only the grandparent
        // has one, the type gets that class while own stays null.
        for (const Vorla::Type* base = type->GetBaseClass(); klass == nullptr && base != nullptr; base = base->GetBaseClass())
        {
            klass = FindScriptingClassForNativeType(base, objectClass);
            if (base == root)
                break;
        }
        m_ScriptingClassForType[type->GetRuntimeTypeIndex()] = klass;
        // Only own matches go into the reverse map; with inherited ones, a class would lead back
        // to several types.
        if (own != nullptr)
            m_ClassToType.push_unsorted(own, type);
    }

    struct OutOfHierarchy
    {
        const char* typeName;
        const char* className;
        const char* module;
    };
    for (const OutOfHierarchy& pair : {OutOfHierarchy{"Collision", "Collision", "Physics"},
                                       OutOfHierarchy{"Collision2D", "Collision2D", "Physics2D"}})
    {
        const Vorla::Type* type = Vorla::Type::FindTypeByName(pair.typeName);
        if (type != nullptr)
            AddOutOfHierarchyNativeTypeToScriptingClass(type, FindScriptingClassForClassName(pair.className, pair.module));
    }
    // These classes come from the common class table, which starts out zeroed. It must be filled
    // before the rebuild, or the three entries are dropped as null.
    AddOutOfHierarchyNativeTypeToScriptingClass(Vorla::Type::FindTypeByName("bool"), m_CommonScriptingClasses.boolean);
    AddOutOfHierarchyNativeTypeToScriptingClass(Vorla::Type::FindTypeByName("int"), m_CommonScriptingClasses.int_32);
    AddOutOfHierarchyNativeTypeToScriptingClass(Vorla::Type::FindTypeByName("float"), m_CommonScriptingClasses.floatSingle);
    // Has to follow the last push, since find relies on the order made here.
    m_ClassToType.sort_clear_duplicates();
}

void ScriptingManager::AddOutOfHierarchyNativeTypeToScriptingClass(const Vorla::Type* type, ScriptingClassPtr klass)
{
    // A pair with a missing half is dropped, so callers can pass lookup results on unchecked.
    if (klass != nullptr && type != nullptr)
        m_ClassToType.push_unsorted(klass, type);
}

const Vorla::Type* ScriptingManager::NativeTypeForScriptingClass(ScriptingClassPtr klass) const
{
    // No walk up the base classes: a subclass without an entry of its own gives null.
    auto found = m_ClassToType.find(klass);
    return found != m_ClassToType.end() ? found->second : nullptr;
}

ScriptingClassPtr ScriptingManager::ClassForNativeType(const Vorla::Type* type) const
{
    if (type == nullptr || !type->HasValidRuntimeTypeIndex() || type->GetRuntimeTypeIndex() >= m_ScriptingClassForType.size())
        return nullptr;
    return m_ScriptingClassForType[type->GetRuntimeTypeIndex()];
}

ScriptingObjectPtr ScriptingManager::CreateInstance(ScriptingClassPtr klass)
{
    return klass != nullptr ? scripting_object_new(klass) : nullptr;
}

MonoScriptCache* ScriptingManager::GetMonoScriptCache(int64_t key) const
{
    // The lock covers the lookup only, and no reference is added to the cache that is returned.
    Mutex::AutoLock lock(m_ScriptCachesMutex);
    auto found = m_ScriptCaches.find(key);
    return found != m_ScriptCaches.end() ? found->second : nullptr;
}

MonoScriptCache* ScriptingManager::RegisterOrGetScriptCache(MonoScriptCache* cache)
{
    Mutex::AutoLock lock(m_ScriptCachesMutex);
    auto found = m_ScriptCaches.find(cache->classKey);
    // Lookup and insert happen under one lock, so two threads that each built a cache for the same
    // key end up with the same one.
    if (found != m_ScriptCaches.end())
        return found->second;
    m_ScriptCaches[cache->classKey] = cache;
    return cache;
}

void ScriptingManager::RegisterScriptCache(MonoScriptCache* cache)
{
    Mutex::AutoLock lock(m_ScriptCachesMutex);
    // The first cache under a key stays. A later one isn't entered, and its first reference
    // remains its creator's.
    if (m_ScriptCaches.find(cache->classKey) != m_ScriptCaches.end())
        return;
    // The creator's first reference becomes the registry's.
    m_ScriptCaches[cache->classKey] = cache;
}

void ScriptingManager::NotifyScriptCacheRelease(int64_t key)
{
    MonoScriptCache* cache = nullptr;
    {
        Mutex::AutoLock lock(m_ScriptCachesMutex);
        auto found = m_ScriptCaches.find(key);
        // A count above 1 means that someone besides the registry still holds the cache, so the
        // entry stays. A key that isn't registered is ignored.
        if (found == m_ScriptCaches.end() || found->second->RefCount() > 1)
            return;
        cache = found->second;
        m_ScriptCaches.erase(found);
    }
    // The entry is already erased, so no later lookup can return this cache, and the registry's
    // lock isn't held while Release runs.
    cache->Release();
}

void ScriptingManager::InitializeSynchronizationContext()
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr || core->initializeSynchronizationContext == nullptr)
        return;
    ScriptingInvocation invocation(core->initializeSynchronizationContext);
    // Invoke requires the slot, but the exception isn't read here: the invocation does the
    // logging.
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

ScriptingManager* GetScriptingManagerPtr()
{
    // The cast is unchecked, so the slot must hold an object of this class or a derived one.
    return static_cast<ScriptingManager*>(GetManagerPtrFromContext(kMonoManager));
}

ScriptingManager& GetScriptingManager()
{
    // Dereferences without a test; where the manager may not exist yet, use the pointer form.
    return *GetScriptingManagerPtr();
}
