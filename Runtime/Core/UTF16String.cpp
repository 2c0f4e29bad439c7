/*
 * The constructors fill a buffer allocated under the given label, and the destructor frees it
 * under that same label. Null or empty input allocates nothing and leaves a null text of length 0.
 */
#include "Runtime/Core/UTF16String.h"

#include "Runtime/Utilities/UTF8.h"

#include <climits>
#include <cstring>

UTF16String::UTF16String(const char* text, MemLabelId label) : m_text(nullptr), m_length(0), m_owns(false), m_label(label)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n == 0 || n > size_t(INT_MAX))
        return;
    // One unit per byte is always enough, as UTF-8 never takes fewer bytes than UTF-16 takes
    // units: a 3-byte character gives 1 unit.
    m_text = static_cast<uint16_t*>(malloc_internal(n * sizeof(uint16_t), 16, m_label, kAllocateOptionNone, __FILE__, __LINE__));
    int count = 0;
    if (!ConvertUTF8toUTF16(text, int(n), m_text, count))
        count = 0;
    // After a failed conversion the length is 0 but the buffer stays owned, so the destructor
    // still frees it.
    m_length = count;
    m_owns = true;
}

UTF16String::UTF16String(const UTF16String& other, MemLabelId label) : UTF16String(other.m_text, other.m_length, label)
{
}

UTF16String::UTF16String(const uint16_t* text, int32_t length, MemLabelId label)
    : m_text(nullptr), m_length(0), m_owns(false), m_label(label)
{
    if (length <= 0 || text == nullptr)
        return;
    m_text = static_cast<uint16_t*>(malloc_internal(size_t(length) * sizeof(uint16_t), 16, m_label, kAllocateOptionNone, __FILE__, __LINE__));
    std::memcpy(m_text, text, size_t(length) * sizeof(uint16_t));
    m_length = length;
    m_owns = true;
}

UTF16String::~UTF16String()
{
    if (m_owns && m_text)
        free_alloc_internal(m_text, m_label);
}
