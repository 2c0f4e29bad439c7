#pragma once
// CityHash version 1.1, 64-bit form (little-endian byte order).

#include <cstddef>
#include <cstdint>

uint64_t CityHash64(const void* data, size_t length);
