/*
 * Recycles objects through a stack, so that a new one is made only when the stack is empty. Get
 * pops or constructs an object and then runs the get actions; Release runs the release actions and
 * then pushes. Objects that are out are not tracked one by one, only as countAll less the stack's
 * count. Managed code constructs a pool with delegates, NewObjectPool with native function
 * pointers, and Apply serves both.
 */
#include "Scripts/UI/Utility/ObjectPool.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <array>

namespace UIScripts
{
namespace
{
// Read from the pool's own inflated class, so the pool stores no element class: a pool of lists of
// Int32 yields the list class.
DravikClass* ElementClass(ObjectPoolScript* pool)
{
    return dravik_class_get_generic_arguments(dravik_object_get_class(&pool->header))[0];
}

// Either action may be null and is then skipped; if both are set, the native one runs first.
void Apply(DravikObject* action, PoolAction native, DravikObject* element)
{
    if (native != nullptr)
        native(element);
    if (action != nullptr)
    {
        void* arguments[] = {element};
        dravik_delegate_invoke(action, arguments, nullptr);
    }
}

void ClearList(DravikObject* list)
{
    dravik_list_clear(list);
}

void Construct(ObjectPoolScript* self, DravikObject* onGet, DravikObject* onRelease)
{
    self->m_Stack = dravik_list_new(ElementClass(self), 0);
    self->m_ActionOnGet = onGet;
    self->m_ActionOnRelease = onRelease;
}

int32_t CountAll(ObjectPoolScript* self)
{
    return self->countAll;
}

// Two Gets on a new pool give countAll 2 and 2 active; after one Release the stack holds 1, so 2 -
// 1 = 1 is active.
int32_t CountActive(ObjectPoolScript* self)
{
    return self->countAll - ObjectPoolCountInactive(self);
}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr const char* kAction = "VorlaEngine.Events.VorlaAction`1<!0>";

const DravikFieldDefinition kFields[] = {
    {"m_Stack", "System.Collections.Generic.List`1<!0>", offsetof(ObjectPoolScript, m_Stack), kDravikFieldPrivate | kDravikFieldInitOnly},
    {"m_ActionOnGet", kAction, offsetof(ObjectPoolScript, m_ActionOnGet), kDravikFieldPrivate | kDravikFieldInitOnly},
    {"m_ActionOnRelease", kAction, offsetof(ObjectPoolScript, m_ActionOnRelease), kDravikFieldPrivate | kDravikFieldInitOnly},
    {"<countAll>k__BackingField", "System.Int32", offsetof(ObjectPoolScript, countAll), kDravikFieldPrivate},
};
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "VorlaEngine.Events.VorlaAction`1<!0>,VorlaEngine.Events.VorlaAction`1<!0>",
     kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_countAll", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&CountAll>},
    {"get_countActive", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&CountActive>},
    {"get_countInactive", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&ObjectPoolCountInactive>},
    {"Get", "!0", "", kDravikMethodPublic, DravikInstanceThunkFor<&ObjectPoolGet>},
    {"Release", "System.Void", "!0", kDravikMethodPublic, DravikInstanceThunkFor<&ObjectPoolRelease>},
};
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "ObjectPool`1", nullptr, kDravikClassPublic, sizeof(ObjectPoolScript), kFields, kMethods, {}, {}, nullptr, 0, nullptr, 1},
};
} // namespace

// The managed constructor is not run here, so the stack has to be made by hand before Get or
// Release first counts it.
ObjectPoolScript* NewObjectPool(DravikClass* elementClass, PoolAction onGet, PoolAction onRelease)
{
    DravikClass* klass = dravik_class_inflate(UIClass("ObjectPool`1"), std::array<DravikClass*, 1>{elementClass});
    auto* pool = reinterpret_cast<ObjectPoolScript*>(dravik_object_new(klass));
    pool->m_Stack = dravik_list_new(elementClass, 0);
    pool->nativeOnGet = onGet;
    pool->nativeOnRelease = onRelease;
    return pool;
}

DravikObject* ObjectPoolGet(ObjectPoolScript* pool)
{
    DravikObject* element;
    const int32_t inactive = ObjectPoolCountInactive(pool);
    if (inactive == 0)
    {
        element = dravik_object_new(ElementClass(pool));
        dravik_runtime_object_init(element, nullptr);
        ++pool->countAll;
    }
    else
    {
        // The pop works on the list's own fields. With 3 inactive, slot 2 is read, then nulled so
        // that the list no longer keeps the object alive, and the size becomes 2.
        element = *static_cast<DravikObject**>(dravik_list_element_addr(pool->m_Stack, inactive - 1));
        CorlibList* stack = reinterpret_cast<CorlibList*>(pool->m_Stack);
        dravik_array_set_ref(stack->items, static_cast<uint32_t>(inactive - 1), nullptr);
        stack->size = inactive - 1;
        ++stack->version;
    }
    // The pop is complete by now, so an action that uses this same pool finds the stack
    // consistent.
    Apply(pool->m_ActionOnGet, pool->nativeOnGet, element);
    return element;
}

void ObjectPoolRelease(ObjectPoolScript* pool, DravikObject* element)
{
    const int32_t inactive = ObjectPoolCountInactive(pool);
    // The count is tested first because an empty stack has no last slot to read. Only the top is
    // compared, which keeps Release from searching the stack.
    if (inactive > 0 && *static_cast<DravikObject**>(dravik_list_element_addr(pool->m_Stack, inactive - 1)) == element)
    {
        VorlaEngineScripts::DebugLogText(VorlaEngineScripts::kScriptLogError,
                                         "Internal error. Trying to release an object to the pool that is already released to it.");
        return;
    }
    // Has to come before the push: whatever lies on the stack has been through the release action,
    // which for list pools means it is already empty.
    Apply(pool->m_ActionOnRelease, pool->nativeOnRelease, element);
    dravik_list_add(pool->m_Stack, element);
}

int32_t ObjectPoolCountInactive(ObjectPoolScript* pool)
{
    return dravik_list_count(pool->m_Stack);
}

// Each call builds another pool; the static in ListPool's Pool is what keeps it to one per type.
ObjectPoolScript* ListPoolFor(DravikClass* elementClass)
{
    static DravikClass* const listDefinition =
        dravik_class_from_name(dravik_get_corlib(), "System.Collections.Generic", "List`1");
    DravikClass* listClass = dravik_class_inflate(listDefinition, std::array<DravikClass*, 1>{elementClass});
    ObjectPoolScript* pool = NewObjectPool(listClass, nullptr, &ClearList);
    // Lives for the process, as a static of the pool's class would.
    dravik_gchandle_new(&pool->header, false);
    return pool;
}

std::span<const DravikClassDefinition> GetPoolScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
