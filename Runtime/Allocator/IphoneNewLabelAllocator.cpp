#include "Runtime/Allocator/IphoneNewLabelAllocator.h"

#include "Runtime/Allocator/VorlaDefaultAllocator.h"
#include "Runtime/Logging/LogAssert.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

const char* const IphoneNewLabelAllocator::kNotOwnedMessage = "IOS new_delete: refusing a pointer it did not allocate.";

namespace
{
void* SystemAllocate(size_t size, size_t alignment)
{
    if (alignment > 8)
    {
        void* p = nullptr;
        return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
    }
    return std::malloc(size);
}
} // namespace

// The system heap puts its thread arenas and large blocks wherever the system
// maps them, among the libraries' and the engine's own mappings: over a long
// run they come to lie in more 4 GiB windows than the default allocators'
// five, so this table keys as many as it can.
IphoneNewLabelAllocator::IphoneNewLabelAllocator()
    : BaseAllocator("IOS new_delete")
    , m_Owned(AllocationPageTable::kMostRegions)
{
}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator() = default;

bool IphoneNewLabelAllocator::Record(void* p)
{
    if (!m_Owned.Add(p))
    {
        std::free(p);
        DebugStringToFile(kPageTableRegionsExhaustedMessage, 0, __FILE__, __LINE__, 1);
        return false;
    }
    return true;
}

// A pointer this allocator never handed out (or freed already) is not given
// to the system: freeing it there would corrupt the heap.
bool IphoneNewLabelAllocator::Unrecord(void* p)
{
    if (m_Owned.Remove(p))
        return true;
    DebugStringToFile(kNotOwnedMessage, 0, __FILE__, __LINE__, 1);
    return false;
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    void* p = SystemAllocate(size, alignment);
    if (p == nullptr || !Record(p))
        return nullptr;
    return p;
}

// The new block is recorded before the old one is freed, so a failure leaves
// the old block valid and recorded.
void* IphoneNewLabelAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    size_t old = GetPtrSize(p);
    if (old == 0)
    {
        DebugStringToFile(kNotOwnedMessage, 0, __FILE__, __LINE__, 1);
        return nullptr;
    }
    void* q = Allocate(size, alignment);
    if (q == nullptr)
        return nullptr;
    std::memcpy(q, p, old < size ? old : size);
    Deallocate(p);
    return q;
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    if (Unrecord(p))
        std::free(p);
}

bool IphoneNewLabelAllocator::Contains(const void* p) const
{
    return p != nullptr && m_Owned.Contains(p);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* p) const
{
    return Contains(p) ? malloc_usable_size(const_cast<void*>(p)) : 0;
}
