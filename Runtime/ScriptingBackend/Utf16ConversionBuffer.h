#pragma once
// Room for the UTF-8 form of a UTF-16 text: four bytes per code unit, on the
// stack while that stays under 2,000 bytes (499 units), else from the
// temporary allocator, freed with the buffer.

#include <cstddef>

class Utf16ConversionBuffer
{
public:
    static constexpr size_t kStackBytes = 2000;

    explicit Utf16ConversionBuffer(size_t codeUnits);
    ~Utf16ConversionBuffer();
    Utf16ConversionBuffer(const Utf16ConversionBuffer&) = delete;
    Utf16ConversionBuffer& operator=(const Utf16ConversionBuffer&) = delete;

    char* Data() { return m_Heap != nullptr ? m_Heap : m_Stack; }
    bool IsOnStack() const { return m_Heap == nullptr; }

private:
    char* m_Heap;
    char m_Stack[kStackBytes];
};
