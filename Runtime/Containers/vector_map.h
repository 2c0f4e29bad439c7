#pragma once
// A map kept as a sorted array of key-value pairs: cheap to build in bulk
// (push_unsorted, then sort_clear_duplicates once) and compact to search.

#include "Runtime/Containers/sorted_vector.h"

#include <utility>

// Orders pairs by key and compares pairs with bare keys on either side.
template<class Key, class Value, class Compare>
struct vector_map_compare : Compare
{
    typedef std::pair<Key, Value> value_type;
    vector_map_compare() = default;
    explicit vector_map_compare(const Compare& compare) : Compare(compare) {}
    bool operator()(const value_type& a, const value_type& b) const { return Compare::operator()(a.first, b.first); }
    bool operator()(const value_type& a, const Key& b) const { return Compare::operator()(a.first, b); }
    bool operator()(const Key& a, const value_type& b) const { return Compare::operator()(a, b.first); }
    bool operator()(const Key& a, const Key& b) const { return Compare::operator()(a, b); }
};

// Elements are std::pair<Key, Value>; a stored key must not be changed.
template<class Key, class Value, class Compare = std::less<Key>, class Alloc = stl_allocator<std::pair<Key, Value>, kMemSTLId>>
class vector_map : public sorted_vector<std::pair<Key, Value>, vector_map_compare<Key, Value, Compare>, Alloc>
{
    typedef sorted_vector<std::pair<Key, Value>, vector_map_compare<Key, Value, Compare>, Alloc> Base;

public:
    typedef Key key_type;
    typedef Value mapped_type;
    typedef std::pair<Key, Value> value_type;
    typedef typename Base::iterator iterator;
    typedef typename Base::const_iterator const_iterator;

    vector_map() = default;
    explicit vector_map(const Compare& compare) : Base(vector_map_compare<Key, Value, Compare>(compare)) {}

    using Base::push_unsorted;
    void push_unsorted(const Key& key, const Value& value) { this->m_data.emplace_back(key, value); }

    std::pair<iterator, bool> insert_one(const Key& key, const Value& value) { return Base::insert_one(value_type(key, value)); }
    using Base::insert_one;

    // The value under key, inserted default-constructed when absent.
    Value& find_or_insert(const Key& key)
    {
        iterator it = this->lower_bound(key);
        if (it == this->m_data.end() || this->m_compare(key, *it))
            it = this->m_data.insert(it, value_type(key, Value()));
        return it->second;
    }
};
