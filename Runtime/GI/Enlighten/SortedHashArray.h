#pragma once
// Sets of hashed elements that the realtime GI runtime keeps equal to a
// wanted set (systems, probe sets, lights): sorted lazily, free of duplicate
// keys whenever read, with a cached combined hash so that comparing two
// unchanged sets costs two cached reads. Main thread.
//
// An element type provides `Hash128 SortedHashKey(const T&)`.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyV2.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

inline const Hash128& SortedHashKey(const Hash128& hash)
{
    return hash;
}

template<class T>
class SortedHashArray
{
public:
    typedef T value_type;
    typedef const T* const_iterator;

    explicit SortedHashArray(MemLabelId label = kMemGI) : m_Elements(label) {}

    // Sorts by key and drops every element whose key equals the one before it.
    void sort() const
    {
        if (m_Unsorted && m_Elements.size() >= 2)
        {
            std::stable_sort(m_Elements.begin(), m_Elements.end(), &KeyLess);
            T* last = std::unique(m_Elements.begin(), m_Elements.end(),
                                  [](const T& a, const T& b) { return SortedHashKey(a) == SortedHashKey(b); });
            m_Elements.resize_uninitialized(size_t(last - m_Elements.begin()));
        }
        m_Unsorted = false;
    }

    const_iterator begin() const
    {
        sort();
        return m_Elements.begin();
    }
    const_iterator end() const
    {
        sort();
        return m_Elements.end();
    }
    size_t size() const
    {
        sort();
        return m_Elements.size();
    }
    bool empty() const { return m_Elements.empty(); }
    const T& operator[](size_t index) const
    {
        sort();
        return m_Elements[index];
    }

    // end () when absent.
    const_iterator find(const Hash128& key) const
    {
        sort();
        const T* it = std::lower_bound(m_Elements.begin(), m_Elements.end(), key,
                                       [](const T& element, const Hash128& k) { return SortedHashKey(element) < k; });
        return it != m_Elements.end() && SortedHashKey(*it) == key ? it : m_Elements.end();
    }

    void push_back(const T& element)
    {
        m_Elements.push_back(element);
        Changed();
    }

    // The last element takes the removed one's place.
    void remove(const Hash128& key)
    {
        const T* it = find(key);
        if (it == m_Elements.end())
            return;
        m_Elements[size_t(it - m_Elements.begin())] = m_Elements.back();
        m_Elements.pop_back();
        Changed();
    }

    // Every found position is filled from the end, highest position first, so
    // the element moved in is never one still to be removed.
    void remove(const Hash128* keys, size_t count)
    {
        dynamic_array<size_t> positions(kMemTempAlloc);
        for (size_t i = 0; i < count; ++i)
        {
            const T* it = find(keys[i]);
            if (it != m_Elements.end())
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

    void assign(const dynamic_array<Hash128>& keys)
        requires std::is_same_v<T, Hash128>
    {
        m_Elements.assign(keys.begin(), keys.end());
        Changed();
    }

    void clear()
    {
        m_Elements.clear();
        Changed();
    }

    // SpookyHash chained over the sorted 16-byte keys, each call seeded with
    // the previous result, from seeds (0, 0); zero for an empty array.
    Hash128 GetCombinedHash() const
    {
        if (m_HashStale)
        {
            sort();
            Hash128 combined;
            for (const T& element : m_Elements)
                SpookyHash::Hash128(SortedHashKey(element).hashData.bytes, sizeof(Hash128), &combined.hashData.u64[0],
                                    &combined.hashData.u64[1]);
            m_CombinedHash = combined;
            m_HashStale = false;
        }
        return m_CombinedHash;
    }

private:
    static bool KeyLess(const T& a, const T& b) { return SortedHashKey(a) < SortedHashKey(b); }
    void Changed()
    {
        m_Unsorted = true;
        m_HashStale = true;
    }

    mutable dynamic_array<T> m_Elements;
    mutable bool m_Unsorted = false;
    mutable Hash128 m_CombinedHash;
    mutable bool m_HashStale = false;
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
        const Hash128& pKey = SortedHashKey(*p);
        const Hash128& wKey = SortedHashKey(*w);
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
