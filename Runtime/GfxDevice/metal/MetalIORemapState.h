#pragma once
// Which colour attachment each fragment input and output of a sub-pass
// reaches: the key under which a program keeps one compiled function per
// remapping. Field k (bits 4k to 4k + 3) of a word is slot k's index.

#include "Runtime/Containers/hash_functions.h"
#include "Runtime/Core/String.h"

#include <cstdint>

struct MetalIORemapState
{
    // Means no remapping in both words; it is never turned into defines.
    static constexpr uint32_t kIdentity = 0x01234567u;

    uint32_t inputs = kIdentity;
    uint32_t outputs = kIdentity;

    bool IsIdentity() const { return inputs == kIdentity && outputs == kIdentity; }
    bool operator==(const MetalIORemapState& other) const
    {
        return inputs == other.inputs && outputs == other.outputs;
    }
};

struct MetalIORemapStateHash
{
    uint32_t operator()(const MetalIORemapState& state) const
    {
        return core::HashInteger32(state.inputs) ^ core::HashInteger32(state.outputs);
    }
};

// The two defines a non-identity state compiles with, fields 0 to 7 of each
// word in order, without a trailing line feed; empty for the identity state.
core::string MetalRemapDefines(const MetalIORemapState& state);
