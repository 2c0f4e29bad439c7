// Placeholder routing: every label goes to the system heap until the memory
// manager with its allocators lands.
#include "Runtime/Allocator/MemoryMacros.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

void* malloc_internal(size_t size, size_t alignment, MemLabelId, uint32_t, const char*, int)
{
    if (alignment < kDefaultMemoryAlignment)
        alignment = kDefaultMemoryAlignment;
    if (size == 0)
        size = 1;
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size) != 0)
        return nullptr;
    return p;
}

void* realloc_internal(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    void* p = malloc_internal(size, alignment, label, options, file, line);
    if (p && ptr)
    {
        size_t old = malloc_usable_size(ptr);
        std::memcpy(p, ptr, old < size ? old : size);
        std::free(ptr);
    }
    return p;
}

void free_alloc_internal(void* ptr, MemLabelId)
{
    std::free(ptr);
}

void* operator new(size_t size, MemLabelId label, size_t alignment, const char* file, int line)
{
    return malloc_internal(size, alignment, label, kAllocateOptionNone, file, line);
}

void operator delete(void* ptr, MemLabelId label, size_t, const char*, int) noexcept
{
    free_alloc_internal(ptr, label);
}
