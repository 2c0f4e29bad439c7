#pragma once
// A sorted array with binary search. Built once from stored data, it is filled
// with push_unsorted and sorted once by sort_clear_duplicates.

#include "Runtime/Containers/stl_allocator.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

// Compare orders the elements; its calls with a lookup key on either side
// decide what find, lower_bound and the other key operations accept.
template<class T, class Compare = std::less<T>, class Alloc = stl_allocator<T, kMemSTLId>>
class sorted_vector
{
public:
    typedef T value_type;
    typedef std::vector<T, Alloc> container_type;
    typedef typename container_type::iterator iterator;
    typedef typename container_type::const_iterator const_iterator;
    typedef typename container_type::size_type size_type;

    sorted_vector() = default;
    explicit sorted_vector(const Compare& compare) : m_compare(compare) {}

    iterator begin() { return m_data.begin(); }
    iterator end() { return m_data.end(); }
    const_iterator begin() const { return m_data.begin(); }
    const_iterator end() const { return m_data.end(); }
    size_type size() const { return m_data.size(); }
    bool empty() const { return m_data.empty(); }
    void clear() { m_data.clear(); }
    void reserve(size_type n) { m_data.reserve(n); }

    template<class K> iterator lower_bound(const K& key) { return std::lower_bound(m_data.begin(), m_data.end(), key, m_compare); }
    template<class K> const_iterator lower_bound(const K& key) const { return std::lower_bound(m_data.begin(), m_data.end(), key, m_compare); }
    template<class K> iterator upper_bound(const K& key) { return std::upper_bound(m_data.begin(), m_data.end(), key, m_compare); }
    template<class K> const_iterator upper_bound(const K& key) const { return std::upper_bound(m_data.begin(), m_data.end(), key, m_compare); }

    template<class K> iterator find(const K& key)
    {
        iterator it = lower_bound(key);
        return it != m_data.end() && !m_compare(key, *it) ? it : m_data.end();
    }
    template<class K> const_iterator find(const K& key) const
    {
        const_iterator it = lower_bound(key);
        return it != m_data.end() && !m_compare(key, *it) ? it : m_data.end();
    }
    template<class K> size_type count_one(const K& key) const { return find(key) != m_data.end() ? 1 : 0; }

    // An element equal to value already there wins: its position and false.
    std::pair<iterator, bool> insert_one(const T& value)
    {
        iterator it = lower_bound(value);
        if (it == m_data.end() || m_compare(value, *it))
            return std::make_pair(m_data.insert(it, value), true);
        return std::make_pair(it, false);
    }

    template<class K> size_type erase_one(const K& key)
    {
        iterator it = find(key);
        if (it == m_data.end())
            return 0;
        m_data.erase(it);
        return 1;
    }
    iterator erase(const_iterator where) { return m_data.erase(where); }
    iterator erase(const_iterator first, const_iterator last) { return m_data.erase(first, last); }

    // Appends without ordering; call sort_clear_duplicates before any lookup.
    void push_unsorted(const T& value) { m_data.push_back(value); }
    void push_unsorted(T&& value) { m_data.push_back(std::move(value)); }
    // Among equal elements the one pushed first survives.
    void sort_clear_duplicates()
    {
        std::stable_sort(m_data.begin(), m_data.end(), m_compare);
        const Compare& compare = m_compare;
        m_data.erase(std::unique(m_data.begin(), m_data.end(), [&compare](const T& a, const T& b) { return !compare(a, b) && !compare(b, a); }), m_data.end());
    }

    const Compare& get_compare() const { return m_compare; }
    // The element array, for transfer as an array.
    container_type& get_vector() { return m_data; }
    const container_type& get_vector() const { return m_data; }

protected:
    container_type m_data;
    Compare m_compare;
};
