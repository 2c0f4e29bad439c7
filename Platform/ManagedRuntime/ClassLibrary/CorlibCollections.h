#pragma once

// Generic and non-generic collections as native code fills and reads them.
// Values are passed as the invoker takes arguments: a reference as itself, a
// value by its address. Calls that compare or hash keys may run managed code
// (Equals, GetHashCode) and raise: call them from managed code.

#include <cstdint>

struct DravikObject;
struct DravikArray;
struct DravikClass;

// System.Collections.Generic.List`1 of the element class.
DravikObject* dravik_list_new(DravikClass* elementClass, int32_t capacity);
DravikClass* dravik_list_element_class(DravikObject* list);
int32_t dravik_list_count(DravikObject* list);
void dravik_list_add(DravikObject* list, void* value);
void dravik_list_clear(DravikObject* list);
// Address of element i (i below the count); null when out of range.
void* dravik_list_element_addr(DravikObject* list, int32_t index);
// The backing array (its length is the capacity), null while empty.
DravikArray* dravik_list_get_items(DravikObject* list);

// System.Collections.Generic.Dictionary`2 of the key and value classes.
DravikObject* dravik_dictionary_new(DravikClass* keyClass, DravikClass* valueClass);
int32_t dravik_dictionary_count(DravikObject* dictionary);
void dravik_dictionary_set(DravikObject* dictionary, void* key, void* value);
// Copies the value (the reference, or the value's bytes) to *out.
bool dravik_dictionary_try_get(DravikObject* dictionary, void* key, void* out);
bool dravik_dictionary_remove(DravikObject* dictionary, void* key);
// Walks the entries: start with cursor 0; returns the next cursor, -1 at the
// end. The slots are the addresses of the entry's key and value.
int32_t dravik_dictionary_next(DravikObject* dictionary, int32_t cursor, void** keySlot, void** valueSlot);
