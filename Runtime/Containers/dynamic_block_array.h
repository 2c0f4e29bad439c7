#pragma once
// Growable array kept in blocks of TBlockSize elements: a table of block
// pointers, each block a dynamic_array reserved to the block size. Elements
// never move once appended.

#include "Runtime/Containers/dynamic_array.h"

#include <cstddef>

template<class T, size_t TBlockSize>
class dynamic_block_array
{
public:
    explicit dynamic_block_array(MemLabelId label = kMemDynamicArray) : m_Blocks(label), m_Label(label), m_Size(0) {}
    ~dynamic_block_array() { clear(); }
    dynamic_block_array(const dynamic_block_array&) = delete;
    dynamic_block_array& operator=(const dynamic_block_array&) = delete;

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }

    T& operator[](size_t i) { return (*m_Blocks[i / TBlockSize])[i % TBlockSize]; }
    const T& operator[](size_t i) const { return (*m_Blocks[i / TBlockSize])[i % TBlockSize]; }

    // A new default element at the end.
    T& emplace_back()
    {
        if (m_Size == m_Blocks.size() * TBlockSize)
        {
            if (m_Blocks.size() == m_Blocks.capacity())
                m_Blocks.reserve(m_Blocks.capacity() == 0 ? 1 : 2 * m_Blocks.capacity());
            dynamic_array<T>* block = VORLA_NEW(dynamic_array<T>, m_Label)(m_Label);
            block->reserve(TBlockSize);
            m_Blocks.push_back(block);
        }
        dynamic_array<T>& last = *m_Blocks[m_Size / TBlockSize];
        ++m_Size;
        return last.emplace_back();
    }
    void push_back(const T& value) { emplace_back() = value; }

    void clear()
    {
        for (size_t i = 0; i < m_Blocks.size(); ++i)
            VORLA_DELETE(m_Blocks[i], m_Label);
        m_Blocks.clear();
        m_Size = 0;
    }

private:
    dynamic_array<dynamic_array<T>*> m_Blocks;
    MemLabelId m_Label;
    size_t m_Size;
};
