#pragma once
// Static profiler markers that name timed sections. Markers are static objects
// made during static initialisation and never removed; each one joins the
// front of the list headed by s_LastStaticMarker.

#include "Runtime/Core/String.h"

#include <cstdint>

typedef uint16_t ProfilerGroup;

namespace profiling
{
struct Marker
{
    enum Flags : uint16_t
    {
        kFlagNone = 0,
    };

    // name must outlive the marker: it is referred to, not copied.
    Marker(const char* name, ProfilerGroup group, Flags flags);
    Marker(const Marker&) = delete;
    Marker& operator=(const Marker&) = delete;

    Flags flags;
    ProfilerGroup group;
    uint32_t reserved32 = 0;
    uint64_t reserved64 = 0;
    core::string name;
    uintptr_t callbacks = 0;
    Marker* next;
};

extern Marker* s_LastStaticMarker;
}
