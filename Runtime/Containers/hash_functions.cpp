#include "Runtime/Containers/hash_functions.h"

#include <xxhash.h>

namespace core
{

uint32_t HashStringBytes(const void* data, size_t length)
{
    return XXH32(data, length, kStringHashSeed);
}

} // namespace core
