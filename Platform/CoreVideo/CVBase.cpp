/*
 * Implements shared ownership with an atomic counter in each object, starting at 1 for the
 * creator, and a process-wide tally of live objects.
 */
#include "Platform/CoreVideo/CVBase.h"

#include <cstdio>

namespace corevideo
{
namespace
{
std::atomic<int64_t> g_LiveObjects{0};
}

CFObject::CFObject()
{
    g_LiveObjects.fetch_add(1, std::memory_order_relaxed);
}

CFObject::~CFObject()
{
    g_LiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

const void* CFRetain(const void* object)
{
    // The cast from void adjusts no address, so CFObject has to be the first base of a class with
    // several.
    if (object != nullptr)
        static_cast<const CFObject*>(object)->m_RetainCount.fetch_add(1, std::memory_order_relaxed);
    return object;
}

void CFRelease(const void* object)
{
    if (object == nullptr)
    {
        std::fprintf(stderr, "CFRelease called with NULL\n");
        return;
    }
    const CFObject* cf = static_cast<const CFObject*>(object);
    // The thread that drops the last reference deletes; acquire-release ordering lets it see what
    // other threads wrote before their releases.
    if (cf->m_RetainCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete cf;
}

int64_t CFGetRetainCount(const void* object)
{
    return object != nullptr ? static_cast<const CFObject*>(object)->m_RetainCount.load(std::memory_order_relaxed) : 0;
}

int64_t CFLiveObjectCount()
{
    return g_LiveObjects.load(std::memory_order_relaxed);
}
} // namespace corevideo
