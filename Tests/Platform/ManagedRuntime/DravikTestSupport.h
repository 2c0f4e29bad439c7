#pragma once

#include "Platform/ManagedRuntime/DravikRuntime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Every test runs with the runtime started on the test's main thread.
class DravikTest : public ::testing::Test
{
protected:
    void SetUp() override { dravik_jit_init("DRAVIK Root Domain"); }
};

inline DravikClass* CorlibClass(const char* ns, const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), ns, name);
}

inline std::string Utf8(DravikObject* string)
{
    return dravik_string_to_utf8(reinterpret_cast<DravikString*>(string));
}

// The collector is conservative: objects that a test expects to be collected
// are made in non-inlined functions, and the stack area those used is wiped
// before collecting, more than once.
__attribute__((noinline)) inline void WipeStack()
{
    volatile char area[64 * 1024];
    std::memset(const_cast<char*>(area), 0, sizeof(area));
    asm volatile("" ::: "memory");
}

inline void CollectThoroughly()
{
    for (int i = 0; i < 4; ++i)
    {
        WipeStack();
        dravik_gc_collect(0);
        dravik_gc_wait_for_pending_finalizers();
    }
}
