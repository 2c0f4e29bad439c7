#pragma once
// The system heap as the allocator templates see it: mimalloc, called by its
// own names, when the build links it (VORLA_USE_MIMALLOC); the C library's
// heap otherwise. The process's malloc stays the C library's either way.

#include <atomic>
#include <cstddef>
#include <cstdlib>

#if VORLA_USE_MIMALLOC
#include <mimalloc.h>
#endif

struct LowLevelAllocator
{
    static void* Malloc(size_t size)
    {
        if (ShouldFail(size))
            return nullptr;
#if VORLA_USE_MIMALLOC
        return mi_malloc(size);
#else
        return std::malloc(size);
#endif
    }
    static void* Realloc(void* p, size_t size, size_t /*oldSize*/)
    {
        if (ShouldFail(size))
            return nullptr;
#if VORLA_USE_MIMALLOC
        return mi_realloc(p, size);
#else
        return std::realloc(p, size);
#endif
    }
    static void Free(void* p, size_t /*oldSize*/ = 0)
    {
#if VORLA_USE_MIMALLOC
        mi_free(p);
#else
        std::free(p);
#endif
    }

    // Fault injection for tests: the next `count` Malloc/Realloc calls of at
    // least `minSize` bytes fail.
    static void FailNextRequests(int count, size_t minSize = 0)
    {
        s_FailMinSize.store(minSize, std::memory_order_relaxed);
        s_FailCount.store(count, std::memory_order_relaxed);
    }

    // Whether failures are asked for: blocks the default heaps keep aside are
    // then not handed out in place of a request.
    static bool FailuresArmed() { return s_FailCount.load(std::memory_order_relaxed) != 0; }

    // Whether this request is one of the failures asked for; the sanitizer
    // build's system path asks it too.
    static bool ShouldFail(size_t size)
    {
        if (__builtin_expect(s_FailCount.load(std::memory_order_relaxed) == 0, 1))
            return false;
        if (size < s_FailMinSize.load(std::memory_order_relaxed))
            return false;
        return s_FailCount.fetch_sub(1, std::memory_order_relaxed) > 0;
    }

private:
    static inline std::atomic<int> s_FailCount{0};
    static inline std::atomic<size_t> s_FailMinSize{0};
};
