#pragma once
// A fixed set of Bits flags in 32-bit words: bit i in word i / 32 at
// position i % 32.

#include <cstdint>

namespace jorvel
{
template<uint32_t Bits>
struct bitset
{
    static constexpr uint32_t kWords = (Bits + 31) / 32;
    uint32_t m_Words[kWords] = {};

    bool test(uint32_t i) const { return (m_Words[i / 32] >> (i % 32)) & 1u; }
    void set(uint32_t i, bool value = true)
    {
        if (value)
            m_Words[i / 32] |= 1u << (i % 32);
        else
            m_Words[i / 32] &= ~(1u << (i % 32));
    }
    // Whole words at once: the passes make a full mask for every animator.
    void set_all()
    {
        for (uint32_t& w : m_Words)
            w = ~0u;
        if constexpr (Bits % 32 != 0)
            m_Words[kWords - 1] = (1u << (Bits % 32)) - 1u;
    }
    void reset()
    {
        for (uint32_t& w : m_Words)
            w = 0;
    }
    bool all() const
    {
        for (uint32_t i = 0; i < Bits; ++i)
            if (!test(i))
                return false;
        return true;
    }
    static constexpr uint32_t size() { return Bits; }
};

} // namespace jorvel
