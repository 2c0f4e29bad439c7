#include "Scripts/UI/Utility/IndexedSet.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <array>
#include <functional>

namespace UIScripts
{
namespace
{
DravikClass* Int32Class()
{
    static DravikClass* const klass = dravik_class_from_name(dravik_get_corlib(), "System", "Int32");
    return klass;
}

DravikObject*& Slot(IndexedSetScript* set, int32_t index)
{
    return *static_cast<DravikObject**>(dravik_list_element_addr(set->m_List, index));
}

void Map(IndexedSetScript* set, DravikObject* item, int32_t index)
{
    dravik_dictionary_set(set->m_Dictionary, item, &index);
}

void RaiseIndex()
{
    dravik_raise_exception(dravik_get_exception_argument_out_of_range("index"));
}

void CheckIndex(IndexedSetScript* set, int32_t index)
{
    if (index < 0 || index >= IndexedSetCount(set))
        RaiseIndex();
}

// In place, so every member stays in the managed list while comparisons run
// managed code; bounded by the count whatever the comparison answers.
void HeapSort(IndexedSetScript* set, const std::function<int32_t(DravikObject*, DravikObject*)>& compare)
{
    const int32_t n = IndexedSetCount(set);
    auto siftDown = [&](int32_t root, int32_t end) {
        while (2 * root + 1 < end)
        {
            int32_t child = 2 * root + 1;
            if (child + 1 < end && compare(Slot(set, child), Slot(set, child + 1)) < 0)
                ++child;
            if (compare(Slot(set, root), Slot(set, child)) >= 0)
                return;
            std::swap(Slot(set, root), Slot(set, child));
            root = child;
        }
    };
    for (int32_t start = n / 2 - 1; start >= 0; --start)
        siftDown(start, n);
    for (int32_t end = n - 1; end > 0; --end)
    {
        std::swap(Slot(set, 0), Slot(set, end));
        siftDown(0, end);
    }
    for (int32_t i = 0; i < n; ++i)
        Map(set, Slot(set, i), i);
}

// ---- managed members ----

void Construct(IndexedSetScript* self)
{
    DravikClass* element = dravik_class_get_generic_arguments(dravik_object_get_class(&self->header))[0];
    self->m_List = dravik_list_new(element, 0);
    self->m_Dictionary = dravik_dictionary_new(element, Int32Class());
}

bool GetIsReadOnly(IndexedSetScript*)
{
    return false;
}

void CopyTo(IndexedSetScript* self, DravikArray* array, int32_t arrayIndex)
{
    dravik_raise_if_null(array);
    const int32_t count = IndexedSetCount(self);
    if (arrayIndex < 0 || static_cast<int64_t>(arrayIndex) + count > dravik_array_length(array))
        dravik_raise_exception(dravik_get_exception_argument("arrayIndex", "Destination array is not long enough."));
    for (int32_t i = 0; i < count; ++i)
        dravik_array_set_ref(array, static_cast<uint32_t>(arrayIndex + i), Slot(self, i));
}

void SortManaged(IndexedSetScript* self, DravikObject* comparison)
{
    dravik_raise_if_null(comparison);
    HeapSort(self, [comparison](DravikObject* x, DravikObject* y) {
        void* arguments[] = {x, y};
        return *static_cast<int32_t*>(dravik_object_unbox(dravik_delegate_invoke(comparison, arguments, nullptr)));
    });
}

void RemoveAllManaged(IndexedSetScript* self, DravikObject* match)
{
    dravik_raise_if_null(match);
    int32_t i = 0;
    while (i < IndexedSetCount(self))
    {
        DravikObject* item = Slot(self, i);
        void* arguments[] = {item};
        if (UnboxBool(dravik_delegate_invoke(match, arguments, nullptr)))
            IndexedSetRemove(self, item);
        else
            ++i;
    }
}

void Insert(IndexedSetScript*, int32_t, DravikObject*)
{
    dravik_raise_exception(
        dravik_get_exception_not_supported("Random Insertion is semantically invalid, since this structure does not guarantee ordering."));
}

DravikObject* GetEnumerator(IndexedSetScript*)
{
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "NotImplementedException",
                                                          "An indexed set is walked by index, not enumerated."));
}

constexpr uint32_t kMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr uint32_t kAccessor = kMember | kDravikMethodSpecialName;

const DravikFieldDefinition kFields[] = {
    {"m_List", "System.Collections.Generic.List`1<!0>", offsetof(IndexedSetScript, m_List), kDravikFieldPrivate | kDravikFieldInitOnly},
    {"m_Dictionary", "System.Collections.Generic.Dictionary`2<!0,System.Int32>", offsetof(IndexedSetScript, m_Dictionary),
     kDravikFieldPrivate},
};
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"Add", "System.Void", "!0", kMember, DravikInstanceThunkFor<&IndexedSetAdd>},
    {"AddUnique", "System.Boolean", "!0", kDravikMethodPublic, DravikInstanceThunkFor<&IndexedSetAddUnique>},
    {"Remove", "System.Boolean", "!0", kMember, DravikInstanceThunkFor<&IndexedSetRemove>},
    {"RemoveAt", "System.Void", "System.Int32", kMember, DravikInstanceThunkFor<&IndexedSetRemoveAt>},
    {"Contains", "System.Boolean", "!0", kMember, DravikInstanceThunkFor<&IndexedSetContains>},
    {"IndexOf", "System.Int32", "!0", kMember, DravikInstanceThunkFor<&IndexedSetIndexOf>},
    {"get_Count", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&IndexedSetCount>},
    {"get_IsReadOnly", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetIsReadOnly>},
    {"get_Item", "!0", "System.Int32", kAccessor, DravikInstanceThunkFor<&IndexedSetGet>},
    {"set_Item", "System.Void", "System.Int32,!0", kAccessor, DravikInstanceThunkFor<&IndexedSetSet>},
    {"Clear", "System.Void", "", kMember, DravikInstanceThunkFor<&IndexedSetClear>},
    {"CopyTo", "System.Void", "!0[],System.Int32", kMember, DravikInstanceThunkFor<&CopyTo>},
    {"RemoveAll", "System.Void", "System.Predicate`1<!0>", kDravikMethodPublic, DravikInstanceThunkFor<&RemoveAllManaged>},
    {"Sort", "System.Void", "System.Comparison`1<!0>", kDravikMethodPublic, DravikInstanceThunkFor<&SortManaged>},
    {"Insert", "System.Void", "System.Int32,!0", kMember, DravikInstanceThunkFor<&Insert>},
    {"GetEnumerator", "System.Collections.Generic.IEnumerator`1<!0>", "", kMember, DravikInstanceThunkFor<&GetEnumerator>},
};
const char* const kInterfaces[] = {"System.Collections.Generic.IList`1<!0>"};
const DravikClassDefinition kClasses[] = {
    {"VorlaEngine.UI.Collections", "IndexedSet`1", nullptr, kDravikClassPublic, sizeof(IndexedSetScript), kFields, kMethods, {},
     kInterfaces, nullptr, 0, nullptr, 1},
};
} // namespace

std::span<const DravikClassDefinition> GetIndexedSetScriptClasses()
{
    return kClasses;
}

IndexedSetScript* NewIndexedSet(DravikClass* elementClass)
{
    static DravikClass* const definition =
        dravik_class_from_name(dravik_image_loaded(kUIAssembly), "VorlaEngine.UI.Collections", "IndexedSet`1");
    DravikClass* klass = dravik_class_inflate(definition, std::array<DravikClass*, 1>{elementClass});
    auto* set = reinterpret_cast<IndexedSetScript*>(dravik_object_new(klass));
    set->m_List = dravik_list_new(elementClass, 0);
    set->m_Dictionary = dravik_dictionary_new(elementClass, Int32Class());
    return set;
}

void IndexedSetAdd(IndexedSetScript* set, DravikObject* item)
{
    IndexedSetAddUnique(set, item);
}

bool IndexedSetAddUnique(IndexedSetScript* set, DravikObject* item)
{
    if (IndexedSetContains(set, item))
        return false;
    dravik_list_add(set->m_List, item);
    Map(set, item, IndexedSetCount(set) - 1);
    return true;
}

bool IndexedSetRemove(IndexedSetScript* set, DravikObject* item)
{
    const int32_t index = IndexedSetIndexOf(set, item);
    if (index < 0)
        return false;
    IndexedSetRemoveAt(set, index);
    return true;
}

void IndexedSetRemoveAt(IndexedSetScript* set, int32_t index)
{
    CheckIndex(set, index);
    DravikObject* item = Slot(set, index);
    dravik_dictionary_remove(set->m_Dictionary, item);
    const int32_t last = IndexedSetCount(set) - 1;
    if (index != last)
    {
        DravikObject* moved = Slot(set, last);
        Slot(set, index) = moved;
        Map(set, moved, index);
    }
    Slot(set, last) = nullptr;
    reinterpret_cast<CorlibList*>(set->m_List)->size = last;
    ++reinterpret_cast<CorlibList*>(set->m_List)->version;
}

bool IndexedSetContains(IndexedSetScript* set, DravikObject* item)
{
    return IndexedSetIndexOf(set, item) >= 0;
}

int32_t IndexedSetIndexOf(IndexedSetScript* set, DravikObject* item)
{
    if (item == nullptr)
        return -1;
    int32_t index = -1;
    return dravik_dictionary_try_get(set->m_Dictionary, item, &index) ? index : -1;
}

int32_t IndexedSetCount(IndexedSetScript* set)
{
    return dravik_list_count(set->m_List);
}

DravikObject* IndexedSetGet(IndexedSetScript* set, int32_t index)
{
    CheckIndex(set, index);
    return Slot(set, index);
}

void IndexedSetSet(IndexedSetScript* set, int32_t index, DravikObject* item)
{
    CheckIndex(set, index);
    DravikObject* old = Slot(set, index);
    if (old == item)
        return;
    // A member stored in a second slot would break the one-index-per-member rule.
    if (IndexedSetContains(set, item))
        dravik_raise_exception(dravik_get_exception_argument("item", "The item is already a member of the set."));
    dravik_dictionary_remove(set->m_Dictionary, old);
    Slot(set, index) = item;
    Map(set, item, index);
}

void IndexedSetClear(IndexedSetScript* set)
{
    dravik_list_clear(set->m_List);
    DravikMethod* clear = dravik_class_get_method_from_name(dravik_object_get_class(set->m_Dictionary), "Clear", 0);
    dravik_runtime_invoke(clear, set->m_Dictionary, nullptr, nullptr);
}

void IndexedSetSort(IndexedSetScript* set, IndexedSetComparison comparison)
{
    HeapSort(set, comparison);
}

void IndexedSetRemoveAll(IndexedSetScript* set, IndexedSetPredicate predicate)
{
    int32_t i = 0;
    while (i < IndexedSetCount(set))
    {
        DravikObject* item = Slot(set, i);
        if (predicate(item))
            IndexedSetRemove(set, item);
        else
            ++i;
    }
}
} // namespace UIScripts
