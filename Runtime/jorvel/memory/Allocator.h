#pragma once
// The allocator every create and destroy function of the animation core
// takes: the core never allocates any other way.

#include <cstddef>
#include <cstdint>
#include <new>

namespace jorvel
{
namespace memory
{
class Allocator
{
public:
    // Null when the request cannot be met.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;

    // count default-constructed Ts, or null for 0 or a failed allocation.
    template<class T>
    T* Construct(size_t count = 1, size_t alignment = alignof(T))
    {
        if (count == 0 || count > SIZE_MAX / sizeof(T))
            return nullptr;
        void* p = Allocate(sizeof(T) * count, alignment);
        if (p == nullptr)
            return nullptr;
        T* items = static_cast<T*>(p);
        for (size_t i = 0; i < count; ++i)
            new (items + i) T();
        return items;
    }

protected:
    // Not virtual: the two operations above are the whole interface, and no
    // allocator is destroyed through this base.
    ~Allocator() = default;
};

// Carves allocations out of one caller-given block; nothing is freed.
class InPlaceAllocator : public Allocator
{
public:
    InPlaceAllocator(void* block, size_t size)
        : m_Start(static_cast<uint8_t*>(block)), m_Current(static_cast<uint8_t*>(block)), m_Size(size) {}

    void* Allocate(size_t size, size_t alignment) override
    {
        uintptr_t position = reinterpret_cast<uintptr_t>(m_Current);
        uintptr_t aligned = alignment > 1 ? (position + alignment - 1) & ~(uintptr_t(alignment) - 1) : position;
        uintptr_t end = reinterpret_cast<uintptr_t>(m_Start) + m_Size;
        if (aligned < position || aligned > end || size > end - aligned)
            return nullptr;
        m_Current = reinterpret_cast<uint8_t*>(aligned + size);
        return reinterpret_cast<void*>(aligned);
    }
    void Deallocate(void*) override {}

    size_t Used() const { return size_t(m_Current - m_Start); }

private:
    uint8_t* m_Start;
    uint8_t* m_Current;
    size_t m_Size;
};

} // namespace memory
} // namespace jorvel
