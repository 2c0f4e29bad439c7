#include "Runtime/GI/ChartMask.h"

#include "Platform/Enlighten/GeoCore.h"
#include "Runtime/Allocator/MemoryMacros.h"

#include <new>

namespace
{
// Null when the count is not positive or does not fit the address space.
uint32_t* AllocateIndices(int64_t count)
{
    if (count <= 0 || uint64_t(count) > SIZE_MAX / 4)
        return nullptr;
    return static_cast<uint32_t*>(VORLA_MALLOC_ALIGNED(kMemGI, size_t(count) * 4, 16));
}
} // namespace

ChartMask* ChartMask::Create(int width, int height)
{
    void* memory = VORLA_MALLOC_ALIGNED(kMemGI, sizeof(ChartMask), 16);
    if (memory == nullptr)
        return nullptr;
    ChartMask* mask = new (memory) ChartMask{width, height, nullptr};
    mask->data = AllocateIndices(int64_t(width) * height);
    return mask;
}

void ChartMask::Release()
{
    VORLA_FREE(kMemGI, data);
    VORLA_FREE(kMemGI, this);
}

bool ChartMask::Load(Geo::IGeoStream& stream)
{
    int32_t size[2];
    if (stream.Read(size, 4, 2) != 2)
        return false;
    // Multiplied in 64 bits: 65536 × 65536 wraps to 0 in 32.
    const int64_t count = int64_t(size[0]) * size[1];
    if (count <= 0)
        return true;
    // Two negative sizes multiply to a positive count no texel loop would cover.
    if (size[0] < 0)
        return false;
    if (uint64_t(count) * 4 > stream.GetBytesLeft())
        return false;
    VORLA_FREE(kMemGI, data);
    data = AllocateIndices(count);
    width = size[0];
    height = size[1];
    if (data == nullptr)
    {
        width = height = 0;
        return false;
    }
    return stream.Read(data, 4, size_t(count)) == size_t(count);
}
