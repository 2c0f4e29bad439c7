#include "Runtime/jorvel/memory/JorvelAllocator.h"

void* JorvelAllocator::Allocate(size_t size, size_t alignment)
{
    return malloc_internal(size, alignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void JorvelAllocator::Deallocate(void* pointer)
{
    if (pointer != nullptr)
        free_alloc_internal(pointer, m_Label);
}
