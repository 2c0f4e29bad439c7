#pragma once
// IndexedSet of T (VorlaEngine.UI.Collections.IndexedSet`1): an ordered list
// with a map from member to index, so that add, membership and removal take
// constant time; removal moves the last member into the freed slot. Members
// are hashed and compared with their managed GetHashCode and Equals. Only
// reference element types. Main thread.

#include "Platform/ManagedRuntime/DravikObject.h"

#include <cstdint>

namespace UIScripts
{
struct IndexedSetScript
{
    DravikObject header;
    DravikObject* m_List;         // List<T>
    DravikObject* m_Dictionary;   // Dictionary<T, int>
};
static_assert(offsetof(IndexedSetScript, m_List) == 16);

// A new empty set of the element class.
IndexedSetScript* NewIndexedSet(DravikClass* elementClass);

// Add of a member changes nothing.
void IndexedSetAdd(IndexedSetScript* set, DravikObject* item);
bool IndexedSetAddUnique(IndexedSetScript* set, DravikObject* item);
bool IndexedSetRemove(IndexedSetScript* set, DravikObject* item);
void IndexedSetRemoveAt(IndexedSetScript* set, int32_t index);
bool IndexedSetContains(IndexedSetScript* set, DravikObject* item);
int32_t IndexedSetIndexOf(IndexedSetScript* set, DravikObject* item);
int32_t IndexedSetCount(IndexedSetScript* set);
DravikObject* IndexedSetGet(IndexedSetScript* set, int32_t index);
void IndexedSetSet(IndexedSetScript* set, int32_t index, DravikObject* item);
void IndexedSetClear(IndexedSetScript* set);

using IndexedSetComparison = int32_t (*)(DravikObject* x, DravikObject* y);
using IndexedSetPredicate = bool (*)(DravikObject* item);
// Not stable; then every member's index is its new position.
void IndexedSetSort(IndexedSetScript* set, IndexedSetComparison comparison);
void IndexedSetRemoveAll(IndexedSetScript* set, IndexedSetPredicate predicate);
} // namespace UIScripts
