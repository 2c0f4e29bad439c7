#pragma once
// Controller parameters built by hand for the core's tests, and an allocator
// that counts what is still allocated through it.

#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace jorvel_test
{
// Passes through to the engine and counts the blocks not yet given back.
class CountingAllocator : public jorvel::memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        void* p = m_Inner.Allocate(size, alignment);
        m_Live += p != nullptr ? 1 : 0;
        return p;
    }
    void Deallocate(void* pointer) override
    {
        --m_Live;
        m_Inner.Deallocate(pointer);
    }
    int Live() const { return m_Live; }

private:
    JorvelAllocator m_Inner{kMemTempAlloc};
    int m_Live = 0;
};

// A parameter constant with one value array: (key, kind) in entry order, the
// slots of each kind numbered as they come (triggers share the booleans').
struct Parameters
{
    Parameters(const std::vector<std::pair<uint32_t, jorvel::ValueType>>& entries, jorvel::memory::Allocator& allocator)
        : m_Allocator(allocator)
    {
        constant = jorvel::CreateValueArrayConstant(jorvel::kFloatType, uint32_t(entries.size()), allocator);
        uint32_t next[16] = {};
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const uint32_t kind = entries[i].second == jorvel::kTriggerType ? jorvel::kBoolType : entries[i].second;
            constant->m_ValueArray.Get()[i] = {entries[i].first, entries[i].second, next[kind]++};
        }
        values = jorvel::CreateValueArray(*constant, allocator);
    }
    ~Parameters()
    {
        jorvel::DestroyValueArray(values, m_Allocator);
        jorvel::DestroyValueArrayConstant(constant, m_Allocator);
    }
    Parameters(const Parameters&) = delete;
    Parameters& operator=(const Parameters&) = delete;

    uint32_t Slot(uint32_t key) const { return constant->m_ValueArray[uint32_t(jorvel::FindValueIndex(constant, key))].m_Index; }
    void SetFloat(uint32_t key, float value) { values->m_FloatValues[Slot(key)] = value; }

    jorvel::ValueArrayConstant* constant = nullptr;
    jorvel::ValueArray* values = nullptr;

private:
    jorvel::memory::Allocator& m_Allocator;
};

} // namespace jorvel_test
