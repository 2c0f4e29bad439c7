#pragma once
// The sorted set of property-name ids that a pass's programs read.

#include "Runtime/Containers/sorted_vector.h"
#include "Runtime/Containers/stl_allocator.h"

#include <cstdint>

class PropertyNamesSet : public sorted_vector<int32_t, std::less<int32_t>, stl_allocator<int32_t, kMemShaderId>>
{
public:
    // Adds every id of another set.
    void insert(const PropertyNamesSet& other)
    {
        for (int32_t id : other)
            insert_one(id);
    }
};
