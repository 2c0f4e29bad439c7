#pragma once
// A process-wide count of the events that can change what a listing of a
// game object's components, their active state or a transform's children
// finds: components added or removed (or a game object's list handed out for
// editing), a component's game object set, objects destroyed or made,
// behaviours turned on or off, game objects (de)activated, renamed or moved in
// the active lists (a tag set), parents and sibling order changed. Caches of that structure are valid while the count
// equals the value they were built at. It starts at 1 and never goes back, so
// a record zeroed at construction never looks current. Atomic: loading
// threads read objects in too.

#include <atomic>
#include <cstdint>

namespace HierarchyVersion
{
inline std::atomic<uint64_t> g_Count{1};

inline uint64_t Current()
{
    return g_Count.load(std::memory_order_relaxed);
}

inline void Bump()
{
    g_Count.fetch_add(1, std::memory_order_relaxed);
}
} // namespace HierarchyVersion
