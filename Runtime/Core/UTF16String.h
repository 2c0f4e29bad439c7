#pragma once
// A UTF-16 copy of a text for the text renderer: no terminator, and characters
// beyond U+FFFF become one replacement unit (0xFFFD).

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstdint>

class UTF16String
{
public:
    // Converts UTF-8 leniently; illegal text gives length 0.
    UTF16String(const char* text, MemLabelId label);
    UTF16String(const UTF16String& other, MemLabelId label);
    // A copy of length UTF-16 units as they are.
    UTF16String(const uint16_t* text, int32_t length, MemLabelId label);
    UTF16String(const UTF16String&) = delete;
    UTF16String& operator=(const UTF16String&) = delete;
    ~UTF16String();

    const uint16_t* GetText() const { return m_text; }
    int32_t GetLength() const { return m_length; }
    bool OwnsData() const { return m_owns; }
    MemLabelId GetMemoryLabel() const { return m_label; }
    uint16_t operator[](int32_t i) const { return m_text[i]; }

private:
    uint16_t* m_text;
    int32_t m_length;
    bool m_owns;
    MemLabelId m_label;
};
