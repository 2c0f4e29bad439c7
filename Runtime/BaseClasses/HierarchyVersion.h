#pragma once
// A process-wide count of the events that can change what a listing of a
// game object's components, their active state or a transform's children
// finds: components added or removed, objects destroyed or made, behaviours
// turned on or off, game objects (de)activated, parents and sibling order
// changed. Caches of that structure are valid while the count equals the
// value they were built at. Any thread; the hooks run on the main thread.

#include <atomic>
#include <cstdint>

namespace HierarchyVersion
{
inline std::atomic<uint64_t> gCount{0};

inline uint64_t Current()
{
    return gCount.load(std::memory_order_relaxed);
}

inline void Bump()
{
    gCount.fetch_add(1, std::memory_order_relaxed);
}
} // namespace HierarchyVersion
