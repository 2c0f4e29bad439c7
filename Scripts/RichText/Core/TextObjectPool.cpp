/*
 * Builds the rich-text object pools and exposes the same pool record to scripts as a generic
 * managed class. A pool made by native code carries native callbacks, while one made by a script
 * gets managed actions through its constructor. Scripts reach Get and Release through the UI
 * pool's own functions, so both kinds follow one implementation. List pools come from the same
 * maker, with a list type as the element and a release callback that empties the list.
 */
#include "Scripts/RichText/Core/TextObjectPool.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/RichText/RichTextScriptClasses.h"

#include <array>

namespace Scrivo
{
namespace
{
DravikClass* ElementClass(ObjectPoolScript* pool)
{
    return dravik_class_get_generic_arguments(dravik_object_get_class(&pool->header))[0];
}

void ClearList(DravikObject* list)
{
    dravik_list_clear(list);
}

void Construct(ObjectPoolScript* self, DravikObject* onGet, DravikObject* onRelease)
{
    // The stack is a list of the pool's own element type, to match the List`1<!0> that the field
    // table declares for m_Stack.
    self->m_Stack = dravik_list_new(ElementClass(self), 0);
    self->m_ActionOnGet = onGet;
    self->m_ActionOnRelease = onRelease;
}

int32_t CountAll(ObjectPoolScript* self)
{
    return self->countAll;
}

void SetCountAll(ObjectPoolScript* self, int32_t value)
{
    self->countAll = value;
}

int32_t CountActive(ObjectPoolScript* self)
{
    // Elements handed out are those made minus those waiting: with 5 made and 2 waiting, 3 are
    // active.
    return self->countAll - UIScripts::ObjectPoolCountInactive(self);
}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr const char* kAction = "VorlaEngine.Events.VorlaAction`1<!0>";

// Offsets come from the native record, so a member may move there without a change here.
// nativeOnGet and nativeOnRelease have no entry, so scripts cannot see them as fields.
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
    {"set_countAll", "System.Void", "System.Int32", kDravikMethodPrivate | kDravikMethodSpecialName, DravikInstanceThunkFor<&SetCountAll>},
    {"get_countActive", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&CountActive>},
    {"get_countInactive", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&UIScripts::ObjectPoolCountInactive>},
    {"Get", "!0", "", kDravikMethodPublic, DravikInstanceThunkFor<&UIScripts::ObjectPoolGet>},
    {"Release", "System.Void", "!0", kDravikMethodPublic, DravikInstanceThunkFor<&UIScripts::ObjectPoolRelease>},
};
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "SCV_ObjectPool`1", nullptr, kDravikClassPublic, sizeof(ObjectPoolScript), kFields, kMethods, {}, {}, nullptr, 0, nullptr, 1},
};
} // namespace

ObjectPoolScript* NewTextObjectPool(DravikClass* elementClass, PoolAction onGet, PoolAction onRelease)
{
    // Registration comes first because the next step looks the class up by name.
    RegisterRichTextScriptClasses();
    DravikClass* klass = dravik_class_inflate(RichTextClass("SCV_ObjectPool`1"), std::array<DravikClass*, 1>{elementClass});
    auto* pool = reinterpret_cast<ObjectPoolScript*>(dravik_object_new(klass));
    // The managed constructor is not run here, so the stack has to be made by hand, and the
    // callbacks go into the native fields rather than the managed action fields.
    pool->m_Stack = dravik_list_new(elementClass, 0);
    pool->nativeOnGet = onGet;
    pool->nativeOnRelease = onRelease;
    return pool;
}

// Each call makes a new pool with its own lasting handle; the once-only behaviour comes from the
// function static in SCV_ListPool.
ObjectPoolScript* TextListPoolFor(DravikClass* elementClass)
{
    static DravikClass* const listDefinition =
        dravik_class_from_name(dravik_get_corlib(), "System.Collections.Generic", "List`1");
    // For an element class of Int32 this is List<Int32>, and the pool's stack is then a list of
    // such lists.
    DravikClass* listClass = dravik_class_inflate(listDefinition, std::array<DravikClass*, 1>{elementClass});
    ObjectPoolScript* pool = NewTextObjectPool(listClass, nullptr, &ClearList);
    // Lives for the process, as the static pool of the class would.
    dravik_gchandle_new(&pool->header, false);
    return pool;
}

std::span<const DravikClassDefinition> GetTextPoolScriptClasses()
{
    return kClasses;
}
} // namespace Scrivo
