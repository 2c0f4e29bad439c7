#pragma once
// A set kept as a sorted array.

#include "Runtime/Containers/sorted_vector.h"

template<class T, class Compare = std::less<T>, class Alloc = stl_allocator<T, kMemSTLId>>
class vector_set : public sorted_vector<T, Compare, Alloc>
{
    typedef sorted_vector<T, Compare, Alloc> Base;

public:
    vector_set() = default;
    explicit vector_set(const Compare& compare) : Base(compare) {}
};
