#pragma once
// Large copies in pieces of 2 KiB: one string-instruction copy of a whole
// large block runs an order of magnitude slower on some processors when the
// two buffers' addresses meet within a page, which buffers rebuilt every
// frame (text vertices, mesh data copied from its spare) keep doing.

#include <cstddef>
#include <cstdint>
#include <cstring>

inline void CopyInPieces(void* to, const void* from, size_t bytes)
{
    constexpr size_t kPiece = 2048;
    auto* out = static_cast<uint8_t*>(to);
    const auto* in = static_cast<const uint8_t*>(from);
    for (; bytes > kPiece; bytes -= kPiece, out += kPiece, in += kPiece)
        std::memcpy(out, in, kPiece);
    std::memcpy(out, in, bytes);
}
