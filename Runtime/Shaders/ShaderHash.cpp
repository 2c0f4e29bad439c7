/*
 * Hashes a byte range with XXH32 under the seed it is given.
 */
#include "Runtime/Shaders/ShaderHash.h"

#include <xxhash.h>

uint32_t ShaderHash(const void* data, size_t length, uint32_t seed)
{
    return XXH32(data, length, seed);
}
