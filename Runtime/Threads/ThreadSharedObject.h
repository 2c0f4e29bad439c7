#pragma once
// Base of reference-counted objects shared between threads. The count starts
// at 1; the last Release runs the virtual destructor and frees the object
// under the label it was made with (the object must come from VORLA_NEW).

#include "Runtime/Allocator/MemoryMacros.h"

#include <atomic>
#include <cstdint>

template<class T>
class ThreadSharedObject
{
public:
    explicit ThreadSharedObject(MemLabelId label) : m_Label(label), m_RefCount(1) {}
    virtual ~ThreadSharedObject() {}
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            MemLabelId label = m_Label;
            ThreadSharedObject* self = this;
            VORLA_DELETE(self, label);
        }
    }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount;
};
