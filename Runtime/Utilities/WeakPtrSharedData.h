#pragma once
// The record that all weak pointers to one object share. Its destructor
// frees nothing besides the record itself.

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstdint>

class WeakPtrSharedData
{
public:
    explicit WeakPtrSharedData(MemLabelId label) : m_Label(label), m_RefCount(1) {}
    virtual ~WeakPtrSharedData() {}

    MemLabelId GetMemoryLabel() const { return m_Label; }

    MemLabelId m_Label;
    int32_t m_RefCount;
};
