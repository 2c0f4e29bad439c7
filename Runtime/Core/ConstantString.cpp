#include "Runtime/Core/ConstantString.h"

#include "Runtime/Core/CommonString.h"

static_assert(sizeof(ConstantString) == sizeof(void*), "ConstantString is one pointer");
static_assert(sizeof(MemLabelId) == 4, "the heap prefix holds a 4-byte label");

bool ConstantString::owns_heap_copy() const
{
    return m_buffer != nullptr && !IsCommonString(m_buffer);
}

int32_t ConstantString::reference_count() const
{
    return owns_heap_copy() ? __atomic_load_n(ref_count_ptr(), __ATOMIC_ACQUIRE) : 0;
}

void ConstantString::assign(const char* text, MemLabelId label)
{
    cleanup();
    if (text == nullptr)
        return;
    if (CommonStringTable* table = GetCommonStringTable())
    {
        if (const char* common = table->FindCommonString(text))
        {
            m_buffer = common;
            return;
        }
    }
    else if (IsCommonString(text))
    {
        m_buffer = text;
        return;
    }
    size_t length = std::strlen(text);
    char* block = static_cast<char*>(malloc_internal(length + kPrefixSize + 1, 16, label, kAllocateOptionNone, __FILE__, __LINE__));
    int32_t one = 1;
    std::memcpy(block, &one, sizeof(one));
    std::memcpy(block + 4, &label, sizeof(label));
    std::memcpy(block + kPrefixSize, text, length + 1);
    m_buffer = block + kPrefixSize;
}

void ConstantString::assign(const ConstantString& other)
{
    if (&other == this || other.m_buffer == m_buffer)
        return;
    cleanup();
    m_buffer = other.m_buffer;
    if (owns_heap_copy())
        __atomic_fetch_add(ref_count_ptr(), 1, __ATOMIC_RELAXED);
}

void ConstantString::create_empty()
{
    cleanup();
    m_buffer = CommonStringEmpty();
}

void ConstantString::cleanup()
{
    if (owns_heap_copy() && __atomic_sub_fetch(ref_count_ptr(), 1, __ATOMIC_ACQ_REL) == 0)
    {
        MemLabelId label = *label_ptr();
        free_alloc_internal(const_cast<char*>(m_buffer) - kPrefixSize, label);
    }
    m_buffer = nullptr;
}
