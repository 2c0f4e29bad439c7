#pragma once
// A resizable set of bits in 32-bit words under a memory label. Bits above the
// bit count in the last word are always 0.

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstddef>
#include <cstdint>

class dynamic_bitset
{
public:
    typedef uint32_t word_type;
    static constexpr size_t kBitsPerWord = 32;

    explicit dynamic_bitset(MemLabelId label = kMemDefault) : m_label(label), m_words(nullptr), m_bitCount(0), m_wordCount(0) {}
    dynamic_bitset(size_t bitCount, bool value, MemLabelId label) : dynamic_bitset(label) { resize(bitCount, value); }
    dynamic_bitset(const dynamic_bitset& other);
    dynamic_bitset& operator=(const dynamic_bitset& other);
    ~dynamic_bitset();

    // New bits take value; bits kept keep theirs.
    void resize(size_t bitCount, bool value = false);

    void set(size_t i) { m_words[i / kBitsPerWord] |= word_type(1) << (i % kBitsPerWord); }
    void set(size_t i, bool value) { value ? set(i) : reset(i); }
    void reset(size_t i) { m_words[i / kBitsPerWord] &= ~(word_type(1) << (i % kBitsPerWord)); }
    // Clears every bit; the count stays.
    void reset();
    bool test(size_t i) const { return (m_words[i / kBitsPerWord] >> (i % kBitsPerWord)) & 1; }
    bool operator[](size_t i) const { return test(i); }

    // No bit set (the bits past the count are 0 in every word).
    bool none() const
    {
        for (size_t i = 0; i < m_wordCount; ++i)
            if (m_words[i] != 0)
                return false;
        return true;
    }
    size_t size() const { return m_bitCount; }
    size_t word_count() const { return m_wordCount; }
    const word_type* words() const { return m_words; }
    MemLabelId get_memory_label() const { return m_label; }

private:
    MemLabelId m_label;
    word_type* m_words;
    size_t m_bitCount;
    size_t m_wordCount;
};
