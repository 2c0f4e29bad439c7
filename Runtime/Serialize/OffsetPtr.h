#pragma once
// A pointer stored as the distance in bytes from its own location to its
// target; 0 is null. Blobs of such structures can be used where they lie.

#include "Runtime/Serialize/SerializeTraits.h"

#include <cstddef>
#include <cstdint>

template<class T>
class OffsetPtr
{
public:
    typedef T value_type;

    OffsetPtr() : m_Offset(0) {}
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    T* Get() const { return m_Offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + m_Offset); }
    void Set(T* target) { m_Offset = target == nullptr ? 0 : reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this); }
    bool IsNull() const { return m_Offset == 0; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }

private:
    int64_t m_Offset;
};

template<class T>
struct SerializeTraits<OffsetPtr<T>>
{
    typedef OffsetPtr<T> value_type;
    static const char* GetTypeString(const void* = nullptr) { return "OffsetPtr"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template<class TransferFunction>
    static void Transfer(OffsetPtr<T>& data, TransferFunction& transfer) { transfer.TransferOffsetPtr(data, 1); }
};

// An offset pointer to count elements, stored as the pointer alone (the count is a field of its own).
template<class T>
struct OffsetPtrArrayTransfer
{
    OffsetPtr<T>& data;
    uint32_t count;
};
