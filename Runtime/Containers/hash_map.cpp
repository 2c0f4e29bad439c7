#include "Runtime/Containers/hash_map.h"

#include <sys/mman.h>

namespace core
{

alignas(64) const uint32_t kHashMapEmptyBucket[16] = {
    0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
    0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
};

namespace hash_map_detail
{
// Only the whole huge pages inside the array; the advice is a hint, and a
// system that refuses it leaves the array as it was.
void AdviseHugePages(void* p, size_t bytes, bool on)
{
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, on ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
}
} // namespace hash_map_detail

} // namespace core
