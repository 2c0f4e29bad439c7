#pragma once
// Per-animator memory records copied into one relocatable block: each record
// is followed by its arrays and pointed-to records, reached through offset
// pointers, so the copy can be used where it lies. The copies use the blob
// writer with wide pointer slots; vectors and transforms lie 16-aligned.

#include "Runtime/Math/Simd/trsX.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstddef>

namespace jorvel
{
namespace memory { class Allocator; }
namespace animation
{
struct AvatarMemory;
struct ControllerMemory;

// The block through the allocator (free it with one Deallocate), its size in
// size; null when the allocation fails.
ControllerMemory* CopyBlob(const ControllerMemory& memory, memory::Allocator& allocator, size_t& size);
AvatarMemory* CopyBlob(const AvatarMemory& memory, memory::Allocator& allocator, size_t& size);
} // namespace animation
} // namespace jorvel

// A vector lane set is written as the floats "x", "y", "z", "w" (16 bytes,
// 16-aligned) also where it stands for three values.
template<>
struct SerializeTraits<math::float4>
{
    typedef math::float4 value_type;
    static const char* GetTypeString(const void* = nullptr) { return "float4"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template<class TransferFunction>
    static void Transfer(math::float4& data, TransferFunction& transfer)
    {
        transfer.AlignBlock(16);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

// "t", "q", "s": 48 bytes, 16-aligned.
template<>
struct SerializeTraits<math::trsX>
{
    typedef math::trsX value_type;
    static const char* GetTypeString(const void* = nullptr) { return "trsX"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template<class TransferFunction>
    static void Transfer(math::trsX& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.t, "t");
        transfer.Transfer(data.q, "q");
        transfer.Transfer(data.s, "s");
    }
};
