/*
 * Works directly on the list's own storage, so the list object stays the same and other holders of
 * it see the edits.
 */
#pragma once
// Reference lists (List<T> of a class type) as the event code edits them in
// place: index by identity, removal keeping order, insertion at the front.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"

#include <cstdint>

namespace UIScripts
{
// Gives a reference into the list's storage, so it can be assigned to; use it at once and don't
// keep it across an add.
inline DravikObject*& ReferenceAt(DravikObject* list, int32_t index)
{
    return *static_cast<DravikObject**>(dravik_list_element_addr(list, index));
}

inline int32_t ReferenceIndex(DravikObject* list, const void* item)
{
    const int32_t count = dravik_list_count(list);
    for (int32_t i = 0; i < count; ++i)
        if (ReferenceAt(list, i) == item)
            return i;
    return -1;
}

// The index must lie within the list, as nothing here checks it. Removing 0 from [a, b, c] gives
// [b, c] and an emptied third slot.
inline void RemoveReferenceAt(DravikObject* list, int32_t index)
{
    const int32_t count = dravik_list_count(list);
    for (int32_t i = index; i + 1 < count; ++i)
        ReferenceAt(list, i) = ReferenceAt(list, i + 1);
    // Empties the vacated slot while it still counts as an element, so the storage doesn't keep
    // the object alive.
    ReferenceAt(list, count - 1) = nullptr;
    auto* raw = reinterpret_cast<CorlibList*>(list);
    raw->size = count - 1;
    // Enumerators compare the version to notice that the list changed under them.
    ++raw->version;
}

inline bool RemoveReference(DravikObject* list, const void* item)
{
    const int32_t index = ReferenceIndex(list, item);
    if (index < 0)
        return false;
    RemoveReferenceAt(list, index);
    return true;
}

// The add only makes room. For [a, b] and x the list goes [a, b, x], [a, b, b], [a, a, b], then
// [x, a, b].
inline void InsertReferenceAtFront(DravikObject* list, DravikObject* item)
{
    dravik_list_add(list, item);
    for (int32_t i = dravik_list_count(list) - 1; i > 0; --i)
        ReferenceAt(list, i) = ReferenceAt(list, i - 1);
    ReferenceAt(list, 0) = item;
}
} // namespace UIScripts
