#pragma once
// A set of elements keyed by Hash128, sorted lazily: insertions and removals
// only mark it unsorted, readers sort (dropping equal keys but the first)
// before they look. The combined hash of its keys is cached until a change.
// Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyV2.h"

#include <algorithm>

inline const Hash128& GetSortedHashKey(const Hash128& element)
{
    return element;
}

template<class T>
class SortedHashArray
{
public:
    typedef const T* const_iterator;

    explicit SortedHashArray(MemLabelId label = kMemGI) : m_Elements(label) {}

    void sort() const
    {
        if (m_Unsorted && m_Elements.size() > 1)
        {
            std::stable_sort(m_Elements.begin(), m_Elements.end(),
                             [](const T& a, const T& b) { return GetSortedHashKey(a) < GetSortedHashKey(b); });
            auto last = std::unique(m_Elements.begin(), m_Elements.end(), [](const T& a, const T& b) {
                return GetSortedHashKey(a) == GetSortedHashKey(b);
            });
            m_Elements.resize_uninitialized(size_t(last - m_Elements.begin()));
        }
        m_Unsorted = false;
    }

    const_iterator find(const Hash128& key) const
    {
        sort();
        const_iterator it = std::lower_bound(begin(), end(), key,
                                             [](const T& a, const Hash128& k) { return GetSortedHashKey(a) < k; });
        return it != end() && GetSortedHashKey(*it) == key ? it : end();
    }

    void push_back(const T& element)
    {
        m_Elements.push_back(element);
        Changed();
    }

    void remove(const Hash128& key)
    {
        const_iterator it = find(key);
        if (it == end())
            return;
        m_Elements.erase_swap_back(it);
        Changed();
    }

    // Every found position is filled from the end, highest position first, so
    // the element moved in is never one still to be removed.
    void remove(const Hash128* keys, size_t count)
    {
        dynamic_array<size_t> positions(kMemTempAlloc);
        for (size_t i = 0; i < count; ++i)
        {
            const_iterator it = find(keys[i]);
            if (it != end())
                positions.push_back(size_t(it - m_Elements.begin()));
        }
        if (positions.empty())
            return;
        std::sort(positions.begin(), positions.end());
        size_t* last = std::unique(positions.begin(), positions.end());
        for (size_t* p = last; p != positions.begin();)
        {
            --p;
            m_Elements[*p] = m_Elements.back();
            m_Elements.pop_back();
        }
        Changed();
    }

    void assign(const dynamic_array<T>& elements)
    {
        m_Elements.assign(elements.begin(), elements.end());
        Changed();
    }

    void clear()
    {
        m_Elements.clear();
        Changed();
    }

    Hash128 GetCombinedHash() const
    {
        if (m_HashStale)
        {
            sort();
            Hash128 hash;
            if (!m_Elements.empty())
            {
                uint64_t h1 = 0, h2 = 0;
                for (const T& element : m_Elements)
                    SpookyHash::Hash128(GetSortedHashKey(element).hashData.bytes, 16, &h1, &h2);
                hash = Hash128(h1, h2);
            }
            m_CombinedHash = hash;
            m_HashStale = false;
        }
        return m_CombinedHash;
    }

    size_t size() const
    {
        sort();
        return m_Elements.size();
    }
    bool empty() const { return m_Elements.empty(); }
    const T& operator[](size_t i) const
    {
        sort();
        return m_Elements[i];
    }
    const_iterator begin() const
    {
        sort();
        return m_Elements.begin();
    }
    // Sorts too: an end taken before begin would otherwise point past the
    // duplicates that begin's sort drops.
    const_iterator end() const
    {
        sort();
        return m_Elements.begin() + m_Elements.size();
    }

protected:
    void Changed()
    {
        m_Unsorted = true;
        m_HashStale = true;
    }

    mutable dynamic_array<T> m_Elements;
    mutable bool m_Unsorted = false;
    mutable Hash128 m_CombinedHash;
    mutable bool m_HashStale = true;
};

// What two sets differ by: keys wanted but absent, elements present but not wanted.
template<class A, class R>
struct JobArray
{
    dynamic_array<A> additions{kMemTempAlloc};
    dynamic_array<R> removals{kMemTempAlloc};

    bool empty() const { return additions.empty() && removals.empty(); }
    size_t size() const { return additions.size() + removals.size(); }
};

// Fills d with the difference and returns its size; equal combined hashes end
// it at once with d left empty.
template<class A, class R>
int CompareHashes(const SortedHashArray<R>& present, const SortedHashArray<A>& wanted, JobArray<A, R>& d)
{
    if (present.GetCombinedHash() == wanted.GetCombinedHash())
        return 0;
    const R* p = present.begin();
    const R* pEnd = present.end();
    const A* w = wanted.begin();
    const A* wEnd = wanted.end();
    while (p != pEnd && w != wEnd)
    {
        const Hash128& pKey = GetSortedHashKey(*p);
        const Hash128& wKey = GetSortedHashKey(*w);
        if (pKey == wKey)
        {
            ++p;
            ++w;
        }
        else if (wKey < pKey)
            d.additions.push_back(*w++);
        else
            d.removals.push_back(*p++);
    }
    for (; w != wEnd; ++w)
        d.additions.push_back(*w);
    for (; p != pEnd; ++p)
        d.removals.push_back(*p);
    return int(d.size());
}
