#pragma once
// The animation core's allocator over the engine's memory manager, one memory
// label per allocator. Any thread; the memory manager is thread-safe.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/jorvel/memory/Allocator.h"

class JorvelAllocator : public jorvel::memory::Allocator
{
public:
    explicit JorvelAllocator(MemLabelId label) : m_Label(label) {}

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;

    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
};
