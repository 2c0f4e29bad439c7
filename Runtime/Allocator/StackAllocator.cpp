/*
 * Carves temporary blocks one after another out of a single low-level block and passes what does
 * not fit to the overflow label's allocator. A 16-byte header before each stack block records its
 * size, a freed bit and the block below, so the blocks form a chain down from m_LastAllocation.
 * Freeing marks a block; its space returns once everything above it is freed too. Pointers from
 * outside the stack go to the allocator that owns them.
 */
#include "Runtime/Allocator/StackAllocator.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <cstring>

namespace
{
// The alignment must be a power of two, or the mask is wrong.
inline uintptr_t AlignUp(uintptr_t v, size_t a) { return (v + a - 1) & ~(uintptr_t(a) - 1); }
// Raises an alignment to at least 16: 8 becomes 16, while 32 stays 32.
inline size_t Align16(size_t a) { return ((a - 1) | 15) + 1; }
} // namespace

// If the block cannot be had, its size is 0, so no request fits and each one goes to the overflow
// label.
StackAllocator::StackAllocator(size_t blockSize, MemLabelId overflowLabel, const char* name)
    : BaseAllocator(name)
    , m_Block(static_cast<char*>(MemoryManager::LowLevelAllocate(blockSize)))
    , m_BlockSize(m_Block ? blockSize : 0)
    , m_DefaultBlockSize(blockSize)
    , m_OverflowLabel(overflowLabel)
    , m_LastAllocation(nullptr)
{
    m_TotalReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    MemoryManager::LowLevelFree(m_Block, m_BlockSize);
}

BaseAllocator* StackAllocator::OverflowAllocator() const
{
    return GetMemoryManager().GetAllocator(m_OverflowLabel);
}

// A block outside the stack is the overflow label's, unless another allocator
// owns it (one made before this thread had a stack, from the bootstrap heap):
// the overflow allocator must never read that block's header as its own. A
// pointer nobody owns stays the overflow allocator's, which reports it.
BaseAllocator* StackAllocator::OwnerOutsideBlock(const void* p) const
{
    BaseAllocator* overflow = OverflowAllocator();
    if (overflow && overflow->Contains(p))
        return overflow;
    BaseAllocator* owner = GetMemoryManager().GetAllocatorContainingPtr(p);
    return owner != nullptr && owner != this ? owner : overflow;
}

// With alignment 16 and an empty block at 0x1000, size 100 takes 128 bytes: the header sits at
// 0x1000 and the caller gets 0x1010. The top is then 0x1074, so the next header goes to 0x1080.
void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    uintptr_t candidate = AlignUp(reinterpret_cast<uintptr_t>(Top()), alignment);
    size_t headerRoom = AlignUp(16, alignment);
    // Aligning can carry candidate past the end, so the two are compared before the subtraction,
    // which would otherwise wrap.
    uintptr_t end = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
    // Sizes live in 31 bits of the header.
    if (size < 0x80000000u && candidate < end && end - candidate >= AlignUp(size + headerRoom, alignment))
    {
        char* p = reinterpret_cast<char*>(candidate + headerRoom);
        Header* h = HeaderOf(p);
        h->previous = m_LastAllocation;
        h->sizeAndFreed = uint32_t(size * 2);
        m_LastAllocation = p;
        RegisterAllocationData(size, 16);
        return p;
    }
    BaseAllocator* overflow = OverflowAllocator();
    return overflow ? overflow->Allocate(size, Align16(alignment)) : nullptr;
}

// Of blocks A, B and C, freeing B only marks it; freeing C then pops both and leaves A on top.
bool StackAllocator::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    if (!InBlock(p))
    {
        if (BaseAllocator* owner = OwnerOutsideBlock(p))
            owner->Deallocate(p);
        return true;
    }
    // A block freed out of order stays marked until it is popped, so a second free in that time is
    // not counted again.
    if (IsFreed(p))
        return true;
    RegisterDeallocationData(SizeOf(p), 16);
    HeaderOf(p)->sizeAndFreed |= 1;
    if (p == m_LastAllocation)
    {
        while (m_LastAllocation && IsFreed(m_LastAllocation))
            m_LastAllocation = HeaderOf(m_LastAllocation)->previous;
    }
    return true;
}

void StackAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

void* StackAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    if (!InBlock(p))
    {
        BaseAllocator* owner = OwnerOutsideBlock(p);
        // With any other owner the contents must change allocators, hence the copy below. The
        // owner is not null there, since a null result equals the overflow allocator.
        if (owner == OverflowAllocator())
            return owner ? owner->Reallocate(p, size, Align16(alignment)) : nullptr;
        void* q = Allocate(size, alignment);
        if (q == nullptr)
            return nullptr;
        size_t old = owner->GetPtrSize(p);
        std::memcpy(q, p, old < size ? old : size);
        owner->Deallocate(p);
        return q;
    }
    size_t old = SizeOf(p);
    uintptr_t top = AlignUp(reinterpret_cast<uintptr_t>(Top()), alignment);
    uintptr_t end = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
    size_t room = top < end ? size_t(end - top) : 0;
    bool aligned = (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
    // Stays in place when the block shrinks, or when it is the top one and has room behind it. For
    // a top block of 100 bytes with 900 of room, 999 fits and 1000 goes on to Allocate.
    if ((old >= size || p == m_LastAllocation) && aligned && old + room > size && size < 0x80000000u)
    {
        Header* h = HeaderOf(p);
        h->sizeAndFreed = uint32_t(size * 2) | (h->sizeAndFreed & 1);
        m_TotalAllocatedBytes += size;
        m_TotalAllocatedBytes -= old;
        if (m_TotalAllocatedBytes > m_PeakAllocatedBytes)
            m_PeakAllocatedBytes = m_TotalAllocatedBytes;
        return p;
    }
    void* q = Allocate(size, alignment);
    if (q == nullptr)
        return nullptr;
    std::memcpy(q, p, old < size ? old : size);
    // If q is on the stack, it now lies above p, so p is only marked and its space returns after q
    // is popped.
    TryDeallocate(p);
    return q;
}

// While the stack is not empty, every address in the block counts, freed blocks included. Blocks
// held by the overflow allocator count as well.
bool StackAllocator::Contains(const void* p) const
{
    if (p != nullptr && p == m_LastAllocation)
        return true;
    if (m_LastAllocation && InBlock(p))
        return true;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow && overflow->Contains(p);
}

// Blocks that went to the overflow label have no stack header.
size_t StackAllocator::GetPtrSize(const void* p) const
{
    if (InBlock(p))
        return SizeOf(p);
    BaseAllocator* owner = OwnerOutsideBlock(p);
    return owner ? owner->GetPtrSize(p) : 0;
}

void StackAllocator::FrameMaintenance(bool)
{
    // m_BlockSize is either the default or 0, so this tries again for a block that could not be
    // had before.
    if (m_LastAllocation == nullptr && m_BlockSize != m_DefaultBlockSize)
    {
        MemoryManager::LowLevelFree(m_Block, m_BlockSize);
        m_Block = static_cast<char*>(MemoryManager::LowLevelAllocate(m_DefaultBlockSize));
        m_BlockSize = m_Block ? m_DefaultBlockSize : 0;
        m_TotalReservedBytes = m_BlockSize;
    }
}
