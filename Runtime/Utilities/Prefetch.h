#pragma once
// Fetching ahead the memory a loop reaches soon: a job over many records waits
// on memory more than it computes.

#include <cstddef>

// Every 64-byte line of an object, for reading.
inline void PrefetchLines(const void* p, size_t bytes)
{
    const char* at = static_cast<const char*>(p);
    for (size_t line = 0; line < bytes; line += 64)
        __builtin_prefetch(at + line);
}

// Fetches the line for writing, so that a reference count changed on another
// thread costs one transfer instead of a shared copy and an upgrade. The
// generic x86-64 target turns a write prefetch into a read one, so the
// instruction is spelled out; processors without it run it as a no-op.
inline void PrefetchForWrite(const void* p)
{
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 1);
#endif
}
