#pragma once
// Resolves a clip's binding on a transform's game object to the place each
// frame's value is written: a native component field, a script field, the
// game object's active state or a custom binding. The animatable fields of
// each native type and script class are found once through its type tree and
// kept sorted by path hash, so every later binding is a binary search.
// Main thread.

#include "Runtime/Animation/BoundCurve.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

class Transform;
namespace Vorla { class Type; }

namespace VorlaEngine
{
namespace Animation
{
struct GenericBinding;

// One animatable field.
struct CachedBinding
{
    // CRC-32 of the dotted field path.
    uint32_t propertyHash;
    // From the start of the component or script object.
    int32_t offset;
    // 5, 6, 9, 10 or 11 (BoundCurveKind).
    int32_t bindKind;
    // The referenced objects' type, for kind 9 only.
    const Vorla::Type* objectType;
};

// The fields of one native type or script class, in one allocation: this
// header, then `count` entries sorted by unsigned hash.
struct CachedComponentBindings
{
    // Null for native types.
    ScriptingClassPtr scriptClass;
    const Vorla::Type* type;
    uint32_t count;
    CachedBinding* bindings;
};

class GenericAnimationBindingCache
{
public:
    GenericAnimationBindingCache();
    ~GenericAnimationBindingCache();

    // The type of the bound value, null when nothing binds (the curve is then
    // unbound or, for a missing component, untouched).
    const Vorla::Type* BindGeneric(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    const Vorla::Type* BindPPtrGeneric(const GenericBinding& binding, Transform& transform, BoundCurve& bound);

    // Numbers from kAnimationBindingTableSize on are ignored. The binding
    // takes only components of the owner's type (any type when null).
    void RegisterIAnimationBinding(const Vorla::Type* ownerType, int number, IAnimationBinding* binding);
    IAnimationBinding* GetCustomBinding(int number) const;

    // Script classes may change with the domain: their caches go, native ones stay.
    void ClearScriptCaches();
    size_t GetScriptCacheCount() const { return m_Scripts.size(); }

private:
    const Vorla::Type* BindCustom(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    const Vorla::Type* BindScript(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    const Vorla::Type* BindGenericComponent(const GenericBinding& binding, Transform& transform, BoundCurve& bound);

    IAnimationBinding* m_CustomBindings[kAnimationBindingTableSize];
    const Vorla::Type* m_CustomBindingOwners[kAnimationBindingTableSize];
    // Indexed by runtime type index.
    dynamic_array<CachedComponentBindings*> m_Native;
    dynamic_array<CachedComponentBindings*> m_Scripts;
    uint32_t m_IsActiveHash;
};

// Runtime start-up and clean-up make and destroy the single cache.
void InitializeGenericAnimationBindingCache(void*);
void CleanupGenericAnimationBindingCache(void*);
GenericAnimationBindingCache& GetGenericAnimationBindingCache();
// Null before start-up and after clean-up.
GenericAnimationBindingCache* GetGenericAnimationBindingCachePtr();

// The binding search itself: the cache's field of the binding's attribute,
// written into the curve with `base` as the address of offset 0.
const Vorla::Type* BindCurve(const CachedComponentBindings& cache, const GenericBinding& binding, Object& object, void* base,
                             BoundCurve& bound);
} // namespace Animation
} // namespace VorlaEngine
