#pragma once
// A counted weak reference: every WeakPtr to one object shares a record that
// points at the object until the owner clears it when it dies. The record is
// freed with its last reference; the owner holds one itself. Counts are
// atomic, so references may be copied and dropped on any thread; reading the
// object is the owner's thread's business.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/WeakPtrSharedData.h"

template<class T>
class WeakPtr
{
public:
    class SharedData : public WeakPtrSharedData
    {
    public:
        SharedData(MemLabelId label, T* object) : WeakPtrSharedData(label), m_Object(object) {}

        T* Get() const { return m_Object; }
        // The owner's call when it dies: references then see null.
        void Clear() { m_Object = nullptr; }

        void AddRef() { __atomic_add_fetch(&m_RefCount, 1, __ATOMIC_RELAXED); }
        // Frees the record with its last reference.
        void Release()
        {
            if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_ACQ_REL) == 0)
            {
                const MemLabelId label = m_Label;
                vorla_delete(this, label);
            }
        }
        int32_t GetRefCount() const { return __atomic_load_n(&m_RefCount, __ATOMIC_ACQUIRE); }

    private:
        T* m_Object;
    };

    // A new record pointing at `object`, holding the creator's reference.
    static SharedData* CreateSharedData(MemLabelId label, T* object) { return VORLA_NEW(SharedData, label)(label, object); }

    WeakPtr() = default;
    explicit WeakPtr(SharedData* data) : m_Data(data)
    {
        if (m_Data != nullptr)
            m_Data->AddRef();
    }
    WeakPtr(const WeakPtr& other) : WeakPtr(other.m_Data) {}
    WeakPtr& operator=(const WeakPtr& other)
    {
        if (other.m_Data != nullptr)
            other.m_Data->AddRef();
        if (m_Data != nullptr)
            m_Data->Release();
        m_Data = other.m_Data;
        return *this;
    }
    ~WeakPtr()
    {
        if (m_Data != nullptr)
            m_Data->Release();
    }

    T* Get() const { return m_Data != nullptr ? m_Data->Get() : nullptr; }
    SharedData* GetSharedData() const { return m_Data; }
    bool IsNull() const { return Get() == nullptr; }

private:
    SharedData* m_Data = nullptr;
};
