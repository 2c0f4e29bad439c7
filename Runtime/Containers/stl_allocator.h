#pragma once
// Allocator for the standard containers the engine uses: every block goes
// through the memory manager under the label given as a template argument.

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstddef>

template<class T, int TLabel = kMemSTLId, size_t TAlign = kDefaultMemoryAlignment>
class stl_allocator
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    static constexpr MemLabelId kLabel{TLabel};
    static constexpr size_t kAlignment = TAlign > alignof(T) ? TAlign : alignof(T);

    template<class U>
    struct rebind
    {
        typedef stl_allocator<U, TLabel, TAlign> other;
    };

    stl_allocator() noexcept = default;
    template<class U>
    stl_allocator(const stl_allocator<U, TLabel, TAlign>&) noexcept {}

    T* allocate(size_t n) { return static_cast<T*>(malloc_internal(n * sizeof(T), kAlignment, kLabel, kAllocateOptionNone, __FILE__, __LINE__)); }
    void deallocate(T* p, size_t) noexcept { free_alloc_internal(p, kLabel); }

    MemLabelId get_memory_label() const { return kLabel; }

    template<class U>
    bool operator==(const stl_allocator<U, TLabel, TAlign>&) const noexcept { return true; }
};
