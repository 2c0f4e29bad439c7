#pragma once
// SCV_XmlTagStack of T: the value record the text component keeps per nested
// markup value (sizes, colours, material references, ...). The items are a
// managed array, so a copy of the record shares them, as the word-wrap state's
// saved copies rely on. The record lives in native memory, which the
// collector does not scan, so every array a stack grows into goes into its
// owner's managed keep-alive list. SCV_BasicXmlTagStack counts nested style
// tags.
// Main thread.

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Scrivo
{
// Puts the array into the list's first empty slot, growing the list (and
// storing the grown list back) when it is full.
void KeepTagStackArrayAlive(DravikArray*& list, DravikArray* array);

template<class T>
struct SCV_XmlTagStack
{
    static_assert(std::is_trivially_copyable_v<T>, "elements are stored in a managed array");
    static constexpr bool kIsReference = std::is_pointer_v<T>;

    DravikArray* items;
    int32_t index;
    int32_t capacity;
    T defaultItem;
    // An object[] field of a managed owner (or null when the record is on the
    // C stack, which the collector scans).
    DravikArray** keepAlive;

    explicit SCV_XmlTagStack(DravikArray* array = nullptr, DravikArray** keepAliveList = nullptr)
        : items(array), index(0), capacity(array != nullptr ? static_cast<int32_t>(dravik_array_length(array)) : 0), defaultItem{},
          keepAlive(keepAliveList)
    {
    }

    void Clear() { index = 0; }

    void SetDefault(T item)
    {
        Store(0, item);
        index = 1;
    }

    void Add(T item)
    {
        if (index < Length())
        {
            Store(index, item);
            ++index;
        }
    }

    T Remove()
    {
        --index;
        if (index <= 0)
        {
            index = 1;
            return Load(0);
        }
        return Load(index - 1);
    }

    void Push(T item)
    {
        if (index == capacity)
        {
            capacity = index == 0 ? 4 : index * 2;
            Grow(capacity);
        }
        Store(index, item);
        ++index;
    }

    T Pop()
    {
        if (index == 0)
            return T{};
        --index;
        T item = Load(index);
        Store(index, defaultItem);
        return item;
    }

    T CurrentItem() const { return index > 0 ? Load(index - 1) : Load(0); }
    T PreviousItem() const { return index > 1 ? Load(index - 2) : Load(0); }

private:
    int32_t Length() const { return items != nullptr ? static_cast<int32_t>(dravik_array_length(items)) : 0; }

    // Checked: a slot outside the array raises the managed range exception
    // and reads as zero, never an overrun.
    bool InRange(int32_t i) const
    {
        if (items == nullptr)
        {
            dravik_raise_if_null(items);
            return false;
        }
        if (i < 0 || i >= Length())
        {
            dravik_raise_exception(dravik_get_exception_index_out_of_range());
            return false;
        }
        return true;
    }

    T Load(int32_t i) const
    {
        if (!InRange(i))
            return T{};
        if constexpr (kIsReference)
            return reinterpret_cast<T>(dravik_array_get_ref(items, static_cast<uint32_t>(i)));
        else
            return dravik_array_data<T>(items)[i];
    }

    void Store(int32_t i, T item)
    {
        if (!InRange(i))
            return;
        if constexpr (kIsReference)
            dravik_array_set_ref(items, static_cast<uint32_t>(i), reinterpret_cast<DravikObject*>(item));
        else
            dravik_array_data<T>(items)[i] = item;
    }

    void Grow(int32_t length)
    {
        dravik_raise_if_null(items);
        DravikClass* element = dravik_class_get_element_class(dravik_object_get_class(reinterpret_cast<DravikObject*>(items)));
        DravikArray* grown = dravik_array_new(element, static_cast<uint32_t>(length));
        const int32_t keep = Length() < length ? Length() : length;
        if (keep > 0)
            std::memcpy(dravik_array_data<T>(grown), dravik_array_data<T>(items), sizeof(T) * static_cast<size_t>(keep));
        // Older arrays stay in the list: saved copies of the record still name them.
        if (keepAlive != nullptr)
            KeepTagStackArrayAlive(*keepAlive, grown);
        items = grown;
    }
};

// Ten 8-bit counters; seven are addressed by a style flag.
struct SCV_BasicXmlTagStack
{
    uint8_t counters[10];

    void Clear() { std::memset(counters, 0, sizeof(counters)); }
    // The new count; 0 for a value without a counter.
    uint8_t Add(int32_t style);
    uint8_t Remove(int32_t style);
};
static_assert(sizeof(SCV_BasicXmlTagStack) == 10);
} // namespace Scrivo
