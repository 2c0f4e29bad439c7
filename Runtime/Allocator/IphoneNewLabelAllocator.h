#pragma once
// The plain system heap behind the global allocation operators (label 9), no
// header per block. It records the pointers it handed out, because the system
// heap cannot tell whether an arbitrary pointer starts one of its blocks.

#include "Runtime/Allocator/AllocationPageTable.h"
#include "Runtime/Allocator/BaseAllocator.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    IphoneNewLabelAllocator();
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    // Logged (and nothing freed or moved) when Deallocate or Reallocate is
    // given a pointer this allocator does not hold.
    static const char* const kNotOwnedMessage;

private:
    bool Record(void* p);
    bool Unrecord(void* p);

    AllocationPageTable m_Owned;
};
