#pragma once
// An array of at most N elements held in place, with its own count: no
// allocation. Growing past N stops at N.

#include <cstddef>
#include <cstdint>

template<class T, size_t N>
class static_vector
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    static constexpr size_t capacity() { return N; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    // Elements past the new size keep their values until they come back.
    void resize(size_t n) { m_Size = static_cast<uint32_t>(n < N ? n : N); }

    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

private:
    T m_Data[N] = {};
    uint32_t m_Size = 0;
};
