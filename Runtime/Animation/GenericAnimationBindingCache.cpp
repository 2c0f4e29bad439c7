/*
 * Resolves the curve bindings of animation clips to what they drive on a game object: a field
 * address, an active state or a registered custom handler. BindGeneric and BindPPtrGeneric send a
 * non-zero custom number to BindCustom and otherwise route by the bound type. Field lookups go
 * through per-type tables, built from a live object's type tree at the first bind and searched by
 * property hash in BindCurve. One shared instance keeps these tables; the script ones are dropped
 * on a script domain reload. Bind calls add tables without taking a lock, so they must not
 * overlap. A null return means that nothing was bound.
 */
#include "Runtime/Animation/GenericAnimationBindingCache.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace VorlaEngine
{
namespace Animation
{
namespace
{
// Null until InitializeGenericAnimationBindingCache has run; the reload callback checks for that.
GenericAnimationBindingCache* gCache = nullptr;

// High bit of a type tree node's byte offset, set for script fields. A stored 0x80000018 is a
// script field at offset 0x18, while a plain 0x18 is a native one.
constexpr uint32_t kScriptFieldMarker = 0x80000000u;
// Has the script marker bit set as well, so it must be compared with the whole stored value before
// the marker is masked off.
constexpr uint32_t kNoOffset = 0xFFFFFFFFu;
// Fields marked this way are not animatable.
constexpr uint32_t kNotAnimatableFlag = 0x800000u;
// A UInt8 with this flag is a boolean.
constexpr uint32_t kBoolByteFlag = 0x100u;
// Script field type codes.
constexpr int kValueTypeCode = 0x11;
constexpr int kClassTypeCode = 0x12;

// Uses the same begin, feed and done steps as GenerateBindingRecurse, so a name hashed here equals
// the hash of a top-level field of that name.
uint32_t HashText(const char* text)
{
    return CRCDone(CRCFeed(CRCBegin(), text, std::strlen(text)));
}

// Picks the bind kind from the node's type name. Only float, bool, int and a flagged UInt8 give a
// kind; other integer widths, strings and structs are unbound themselves, though their children
// may still bind.
int32_t GetTypeTreeBindType(const TypeTreeIterator& node)
{
    const TypeTreeNode& data = node.GetNode();
    if ((data.m_MetaFlag & kNotAnimatableFlag) != 0)
        return kUnbound;
    const char* type = node.Type();
    if (std::strcmp(type, "float") == 0)
        return kBindFloat;
    if (std::strcmp(type, "bool") == 0)
        return kBindFloatToBool;
    if (std::strcmp(type, "UInt8") == 0 && (data.m_MetaFlag & kBoolByteFlag) != 0)
        return kBindFloatToBool;
    if (std::strcmp(type, "int") == 0)
        return kBindFloatToInt;
    return kUnbound;
}

// A script field of an engine object type, other than behaviours and the
// base object, can take object-reference curves.
const Vorla::Type* ScriptReferenceFieldType(ScriptingClassPtr scriptClass, const char* name, int32_t& offset)
{
    ScriptingFieldPtr field = scripting_class_get_field_from_name(scriptClass, name);
    if (field == nullptr)
        return nullptr;
    ScriptingTypePtr fieldType = scripting_field_get_type(field);
    // Lets only plain class references through; value types and other type codes stop here.
    if (scripting_type_get_type(fieldType) != kClassTypeCode)
        return nullptr;
    const Vorla::Type* type = Scripting::GetTypeFromScriptingClass(scripting_type_get_class_or_element_class(fieldType));
    if (type == nullptr || type == TypeOf<MonoBehaviour>() || type == TypeOf<Object>())
        return nullptr;
    // The offset comes from the scripting runtime, not from the tree node, so a reference field
    // whose node has no known offset can still be bound.
    offset = scripting_field_get_offset(field);
    return offset >= 0 ? type : nullptr;
}

// Adds an entry for the node if it can be animated, then descends into its children whether or not
// it was added. The hash covers the dotted path from the top-level field: for a child r of m_Color
// it is the CRC of "m_Color.r". parentCrc is ignored at the top level.
void GenerateBindingRecurse(const TypeTreeIterator& node, ScriptingClassPtr scriptClass, bool scriptObject, uint32_t parentCrc,
                            bool topLevel, dynamic_array<CachedBinding>& out)
{
    uint32_t crc = topLevel ? CRCBegin() : CRCFeed(parentCrc, ".", 1);
    crc = CRCFeed(crc, node.Name(), std::strlen(node.Name()));
    // Finishes a copy for this node's entry; the unfinished crc is what the children receive, so
    // that they can go on feeding the same path.
    const uint32_t hash = CRCDone(crc);

    // Native components take native fields only, script objects script
    // fields only; an unknown offset carries the script marker.
    const uint32_t stored = uint32_t(node.ByteOffset());
    if (((stored & kScriptFieldMarker) != 0) == scriptObject)
    {
        const int32_t offset = int32_t(stored & ~kScriptFieldMarker);
        int32_t kind = GetTypeTreeBindType(node);
        if (!scriptObject)
        {
            if (kind != kUnbound && stored != kNoOffset)
                out.push_back(CachedBinding{hash, offset, kind, nullptr});
        }
        else if (kind != kUnbound)
        {
            // An unknown offset passes the marker test above for script objects, so it has to be
            // rejected here.
            bool keep = stored != kNoOffset;
            if (keep && kind == kBindFloatToInt)
            {
                ScriptingFieldPtr field = scripting_class_get_field_from_name(scriptClass, node.Name());
                keep = field != nullptr;
                if (keep)
                {
                    ScriptingTypePtr fieldType = scripting_field_get_type(field);
                    // An enum arrives as an int node, and only the script field's type tells the
                    // two apart. The kind is stored for whoever writes the value; BindCurve
                    // reports int for both.
                    if (scripting_type_get_type(fieldType) == kValueTypeCode &&
                        scripting_class_is_enum(scripting_type_get_class_or_element_class(fieldType)))
                        kind = kBindFloatToEnum;
                }
            }
            if (keep)
                out.push_back(CachedBinding{hash, offset, kind, nullptr});
        }
        else if (topLevel)
        {
            // Object references are taken from top-level fields only, because the lookup goes by
            // field name in the script's own class.
            int32_t fieldOffset = -1;
            if (const Vorla::Type* type = ScriptReferenceFieldType(scriptClass, node.Name(), fieldOffset))
                out.push_back(CachedBinding{hash, fieldOffset, kBindScriptObjectReference, type});
        }
    }

    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        GenerateBindingRecurse(child, scriptClass, scriptObject, crc, false, out);
}

// Builds the table for one type from a live object of it. A null scriptObject selects native
// fields, otherwise script fields are collected. The caller owns the result and releases it with
// FreeComponentBinding.
CachedComponentBindings* GenerateComponentBinding(const Vorla::Type* type, ScriptingObjectPtr scriptObject,
                                                  ScriptingClassPtr scriptClass, Object& object)
{
    TypeTree tree(kMemTempAlloc);
    SerializedFile::GenerateTypeTree(object, tree, 0);
    dynamic_array<CachedBinding> found(kMemTempAlloc);
    if (!tree.Nodes().empty())
    {
        for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
            GenerateBindingRecurse(field, scriptClass, scriptObject != nullptr, 0, true, found);
    }
    // BindCurve does a binary search on propertyHash with the same ordering, so an unsorted table
    // would miss entries.
    std::sort(found.begin(), found.end(),
              [](const CachedBinding& a, const CachedBinding& b) { return a.propertyHash < b.propertyHash; });

    // Header and entries share one block: with three fields it holds the header followed directly
    // by three CachedBinding entries, and bindings points just past the header. With no fields the
    // count is 0 and every lookup fails.
    void* memory = VORLA_MALLOC(kMemAnimation, sizeof(CachedComponentBindings) + found.size() * sizeof(CachedBinding));
    auto* cache = new (memory) CachedComponentBindings();
    cache->scriptClass = scriptClass;
    cache->type = type;
    cache->count = uint32_t(found.size());
    cache->bindings = reinterpret_cast<CachedBinding*>(cache + 1);
    if (!found.empty())
        std::memcpy(cache->bindings, found.data(), found.size() * sizeof(CachedBinding));
    return cache;
}

// One free releases the entries too, as they lie in the same block as the header. No destructor
// runs, so neither struct may come to own other memory.
void FreeComponentBinding(CachedComponentBindings* cache)
{
    if (cache != nullptr)
        VORLA_FREE(kMemAnimation, cache);
}

// The first script behaviour whose class is the script's class or derives from it.
MonoBehaviour* FindBehaviourWithScript(GameObject& gameObject, ScriptingClassPtr scriptClass)
{
    // Without this check a missing script would reach the subclass test below with a null class.
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Vorla::Component& component = gameObject.GetComponentAtIndex(i);
        if (component.GetType() != TypeOf<MonoBehaviour>())
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        ScriptingClassPtr klass = behaviour.GetClass();
        if (klass != nullptr && (klass == scriptClass || scripting_class_is_subclass_of(klass, scriptClass)))
            return &behaviour;
    }
    return nullptr;
}

ScriptingClassPtr ScriptClassOf(const GenericBinding& binding)
{
    MonoScript* script = dynamic_instanceID_cast<MonoScript>(binding.script.GetInstanceID());
    return script != nullptr ? script->GetClass() : nullptr;
}

// Puts a curve back to the unbound state, so that a failed bind leaves no address or object from
// an earlier one.
void ResetCurve(BoundCurve& bound)
{
    bound.valueAddress = nullptr;
    bound.bindKind = kUnbound;
    bound.bindingHandler = nullptr;
    bound.boundObject = nullptr;
}

// Script tables are keyed by class pointer and hold field offsets, neither of which may be relied
// on after a domain reload. Native tables refer to no script class and stay.
void ClearScriptCachesAfterReload()
{
    if (gCache != nullptr)
        gCache->ClearScriptCaches();
}

// Ties creation and destruction of the shared cache to engine startup and cleanup.
RegisterRuntimeInitializeAndCleanup s_Registration(&InitializeGenericAnimationBindingCache,
                                                   &CleanupGenericAnimationBindingCache, 0);
} // namespace

// The hash of m_IsActive is computed once here, since BindGeneric compares it for every game
// object binding.
GenericAnimationBindingCache::GenericAnimationBindingCache()
    : m_Native(kMemAnimation), m_Scripts(kMemAnimation), m_IsActiveHash(HashText("m_IsActive"))
{
    std::fill(std::begin(m_CustomBindings), std::end(m_CustomBindings), nullptr);
    std::fill(std::begin(m_CustomBindingOwners), std::end(m_CustomBindingOwners), nullptr);
    GlobalCallbacks::Get().didReloadScriptDomain.Register(&ClearScriptCachesAfterReload);
}

// Unregisters first, so that a reload cannot call back into a cache being torn down. The custom
// handlers are not freed: the table only refers to them, and whoever registered them keeps
// ownership.
GenericAnimationBindingCache::~GenericAnimationBindingCache()
{
    GlobalCallbacks::Get().didReloadScriptDomain.Unregister(&ClearScriptCachesAfterReload);
    ClearScriptCaches();
    for (CachedComponentBindings* cache : m_Native)
        FreeComponentBinding(cache);
}

void InitializeGenericAnimationBindingCache(void*)
{
    if (gCache == nullptr)
        gCache = VORLA_NEW(GenericAnimationBindingCache, kMemAnimation)();
}

void CleanupGenericAnimationBindingCache(void*)
{
    VORLA_DELETE(gCache, kMemAnimation);
}

// Requires the cache to exist, as the pointer is dereferenced unchecked. Code that may run before
// initialization uses GetGenericAnimationBindingCachePtr and tests for null.
GenericAnimationBindingCache& GetGenericAnimationBindingCache()
{
    return *gCache;
}

GenericAnimationBindingCache* GetGenericAnimationBindingCachePtr()
{
    return gCache;
}

// A number outside the table is ignored, and a second registration of a number replaces the first.
// A null ownerType turns off the component type check in BindCustom.
void GenericAnimationBindingCache::RegisterIAnimationBinding(const Vorla::Type* ownerType, int number,
                                                             IAnimationBinding* binding)
{
    if (number < 0 || number >= kAnimationBindingTableSize)
        return;
    m_CustomBindings[number] = binding;
    m_CustomBindingOwners[number] = ownerType;
}

IAnimationBinding* GenericAnimationBindingCache::GetCustomBinding(int number) const
{
    return number >= 0 && number < kAnimationBindingTableSize ? m_CustomBindings[number] : nullptr;
}

void GenericAnimationBindingCache::ClearScriptCaches()
{
    for (CachedComponentBindings* cache : m_Scripts)
        FreeComponentBinding(cache);
    m_Scripts.clear();
}

// Binds a value curve and returns the type of value it writes. The custom number is tested first
// and so wins over the type ID. A type ID that resolves to no type falls through to
// BindGenericComponent, which rejects it.
const Vorla::Type* GenericAnimationBindingCache::BindGeneric(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    if (binding.customBindingType != 0)
        return BindCustom(binding, transform, bound);
    const Vorla::Type* type = Vorla::Type::FindTypeByPersistentTypeID(binding.persistentTypeID);
    if (type == TypeOf<GameObject>())
    {
        // The root's own active state would switch the animator off with it.
        if (binding.attribute != m_IsActiveHash || binding.pathHash == 0)
            return nullptr;
        // There is no address to write to: the active state is changed through boundObject, chosen
        // by the bind kind.
        bound.valueAddress = nullptr;
        bound.bindKind = kBindGameObjectActive;
        bound.bindingHandler = nullptr;
        bound.boundObject = &transform.GetGameObject();
        return TypeOf<bool>();
    }
    // Accepts the binding as a float but leaves bound untouched, because such a curve drives a
    // controller parameter and not a field of a component.
    if (binding.persistentTypeID == kAnimatorPersistentTypeID)
        return TypeOf<float>();
    if (type == TypeOf<MonoBehaviour>())
        return BindScript(binding, transform, bound);
    return BindGenericComponent(binding, transform, bound);
}

// Binds an object-reference curve. Only custom handlers and script fields can take one; the native
// tables never contain reference entries.
const Vorla::Type* GenericAnimationBindingCache::BindPPtrGeneric(const GenericBinding& binding, Transform& transform,
                                                                 BoundCurve& bound)
{
    if (binding.customBindingType != 0)
        return BindCustom(binding, transform, bound);
    if (Vorla::Type::FindTypeByPersistentTypeID(binding.persistentTypeID) == TypeOf<MonoBehaviour>())
        return BindScript(binding, transform, bound);
    return nullptr;
}

const Vorla::Type* GenericAnimationBindingCache::BindCustom(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    // A clip's 8-bit number may lie beyond the table: it binds nothing.
    IAnimationBinding* handler = GetCustomBinding(binding.customBindingType);
    if (handler == nullptr)
        return nullptr;
    const Vorla::Type* type = Vorla::Type::FindTypeByPersistentTypeID(binding.persistentTypeID);
    if (type == nullptr)
        return nullptr;
    GameObject& gameObject = transform.GetGameObject();
    Vorla::Component* component = type == TypeOf<MonoBehaviour>() ? FindBehaviourWithScript(gameObject, ScriptClassOf(binding))
                                                                   : gameObject.QueryComponentByType(type);
    // A clip may name another type with the number: the binding would take
    // the component for one of its owner's.
    const Vorla::Type* owner = m_CustomBindingOwners[binding.customBindingType];
    // GetCustomBinding has already range-checked the number, so the owner table can be indexed
    // with it directly.
    if (component == nullptr || (owner != nullptr && !component->Is(owner)))
        return nullptr;
    // Filled in a local and copied only on success, so a handler that refuses the attribute leaves
    // the caller's curve as it was. The custom number itself becomes the bind kind.
    BoundCurve prepared;
    prepared.bindKind = binding.customBindingType;
    prepared.bindingHandler = handler;
    prepared.boundObject = component;
    const Vorla::Type* valueType = handler->BindValue(*component, binding.attribute, binding.pptrCurve != 0, prepared);
    if (valueType != nullptr)
        bound = prepared;
    return valueType;
}

const Vorla::Type* GenericAnimationBindingCache::BindScript(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    // The script class is null if the clip's script cannot be resolved; FindBehaviourWithScript
    // then returns null and the curve is reset.
    ScriptingClassPtr scriptClass = ScriptClassOf(binding);
    MonoBehaviour* behaviour = FindBehaviourWithScript(transform.GetGameObject(), scriptClass);
    ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    if (instance == nullptr)
    {
        ResetCurve(bound);
        return nullptr;
    }
    // The behaviour found may be of a derived class: its cache is that of its
    // own class, whose fields and offsets are those of the object written.
    ScriptingClassPtr instanceClass = behaviour->GetClass();
    CachedComponentBindings* cache = nullptr;
    for (CachedComponentBindings* candidate : m_Scripts)
    {
        // Compares for the exact class, unlike the search for the behaviour: a derived class gets
        // its own table even if one for its base already exists.
        if (candidate->scriptClass == instanceClass)
        {
            cache = candidate;
            break;
        }
    }
    if (cache == nullptr)
    {
        cache = GenerateComponentBinding(TypeOf<MonoBehaviour>(), instance, instanceClass, *behaviour);
        m_Scripts.push_back(cache);
    }
    // The script instance is the base for the offsets, while the behaviour is recorded as the
    // bound object.
    return BindCurve(*cache, binding, *behaviour, instance, bound);
}

const Vorla::Type* GenericAnimationBindingCache::BindGenericComponent(const GenericBinding& binding, Transform& transform,
                                                                      BoundCurve& bound)
{
    const Vorla::Type* type = Vorla::Type::FindTypeByPersistentTypeID(binding.persistentTypeID);
    if (type == nullptr || !type->HasValidRuntimeTypeIndex())
        return nullptr;
    Vorla::Component* component = transform.GetGameObject().QueryComponentByType(type);
    if (component == nullptr)
        return nullptr;
    // The component found may be of a derived type: its cache is that of its
    // own type, whose offsets lie inside the object written.
    const Vorla::Type* componentType = component->GetType();
    const uint32_t index = componentType->GetRuntimeTypeIndex();
    if (index >= m_Native.size())
    {
        // Grows to the full type count at once, so later types seldom need another resize: with
        // 300 types, index 40 gives 300 slots. The index + 1 covers an index beyond that count. A
        // null slot means that the table is not built yet.
        const size_t count = std::max<size_t>(Vorla::Type::GetTypeCount(), index + 1);
        m_Native.resize_initialized(count, nullptr);
    }
    if (m_Native[index] == nullptr)
        m_Native[index] = GenerateComponentBinding(componentType, nullptr, nullptr, *component);
    return BindCurve(*m_Native[index], binding, *component, component, bound);
}

// Looks up the attribute hash and fills bound with the address base + offset. The curve's sort
// must match the field's: a reference curve on a float field, or a value curve on a reference
// field, counts as not found.
const Vorla::Type* BindCurve(const CachedComponentBindings& cache, const GenericBinding& binding, Object& object, void* base,
                             BoundCurve& bound)
{
    const CachedBinding* begin = cache.bindings;
    const CachedBinding* end = begin + cache.count;
    // Yields the first entry whose hash is not below the attribute, which may be a different field
    // or the end, hence the equality test that follows.
    const CachedBinding* found = std::lower_bound(
        begin, end, binding.attribute, [](const CachedBinding& entry, uint32_t hash) { return entry.propertyHash < hash; });
    if (found != end && found->propertyHash == binding.attribute)
    {
        bound.boundObject = &object;
        bound.valueAddress = static_cast<char*>(base) + found->offset;
        bound.bindKind = found->bindKind;
        bound.bindingHandler = nullptr;
        if (binding.pptrCurve == 0)
        {
            if (found->bindKind == kBindFloatToInt || found->bindKind == kBindFloatToEnum)
                return TypeOf<int>();
            if (found->bindKind == kBindFloatToBool)
                return TypeOf<bool>();
            if (found->bindKind == kBindFloat)
                return TypeOf<float>();
        }
        else if (found->bindKind == kBindScriptObjectReference)
            return found->objectType;
    }
    // Reached for an unknown hash and also for a kind mismatch, where bound has already been
    // filled in above and must be cleared again.
    ResetCurve(bound);
    return nullptr;
}
} // namespace Animation
} // namespace VorlaEngine
