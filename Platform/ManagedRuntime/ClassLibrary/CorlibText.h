#pragma once

// Layout of System.Text.StringBuilder, which native code reads.

#include "Platform/ManagedRuntime/DravikObject.h"

#include <cstddef>

// The used length of one growable char[] (its capacity).
struct CorlibStringBuilder
{
    DravikObject header;
    DravikArray* chunkChars;
    int32_t chunkLength;
};
static_assert(offsetof(CorlibStringBuilder, chunkChars) == 16);
static_assert(offsetof(CorlibStringBuilder, chunkLength) == 24);
