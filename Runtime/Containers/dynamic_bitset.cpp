#include "Runtime/Containers/dynamic_bitset.h"

#include <cstring>

namespace
{
size_t WordsFor(size_t bits)
{
    return (bits + dynamic_bitset::kBitsPerWord - 1) / dynamic_bitset::kBitsPerWord;
}
}

dynamic_bitset::dynamic_bitset(const dynamic_bitset& other) : dynamic_bitset(other.m_label)
{
    *this = other;
}

dynamic_bitset& dynamic_bitset::operator=(const dynamic_bitset& other)
{
    if (&other == this)
        return *this;
    resize(0);
    if (other.m_bitCount)
    {
        m_words = static_cast<word_type*>(malloc_internal(other.m_wordCount * sizeof(word_type), alignof(word_type), m_label, kAllocateOptionNone, __FILE__, __LINE__));
        std::memcpy(m_words, other.m_words, other.m_wordCount * sizeof(word_type));
        m_bitCount = other.m_bitCount;
        m_wordCount = other.m_wordCount;
    }
    return *this;
}

dynamic_bitset::~dynamic_bitset()
{
    if (m_words)
        free_alloc_internal(m_words, m_label);
}

void dynamic_bitset::reset()
{
    if (m_words)
        std::memset(m_words, 0, m_wordCount * sizeof(word_type));
}

void dynamic_bitset::resize(size_t bitCount, bool value)
{
    if (bitCount == m_bitCount)
        return;
    if (bitCount == 0)
    {
        if (m_words)
            free_alloc_internal(m_words, m_label);
        m_words = nullptr;
        m_bitCount = 0;
        m_wordCount = 0;
        return;
    }

    size_t wordCount = WordsFor(bitCount);
    word_type* words = static_cast<word_type*>(malloc_internal(wordCount * sizeof(word_type), alignof(word_type), m_label, kAllocateOptionNone, __FILE__, __LINE__));
    if (bitCount < m_bitCount)
    {
        std::memcpy(words, m_words, wordCount * sizeof(word_type));
    }
    else
    {
        if (m_wordCount)
            std::memcpy(words, m_words, m_wordCount * sizeof(word_type));
        std::memset(words + m_wordCount, value ? 0xFF : 0, (wordCount - m_wordCount) * sizeof(word_type));
        // The rest of the old last word was kept 0; give it the new value.
        size_t oldTailBits = m_bitCount % kBitsPerWord;
        if (oldTailBits && value)
            words[m_wordCount - 1] |= ~word_type(0) << oldTailBits;
    }
    if (m_words)
        free_alloc_internal(m_words, m_label);
    m_words = words;
    m_bitCount = bitCount;
    m_wordCount = wordCount;
    size_t tailBits = bitCount % kBitsPerWord;
    if (tailBits)
        m_words[wordCount - 1] &= (word_type(1) << tailBits) - 1;
}
