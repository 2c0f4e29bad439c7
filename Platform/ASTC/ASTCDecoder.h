#pragma once
// The ASTC decoder kit: one LDR RGBA8 decoding context per block size,
// made on first use and kept for the process. Any thread.

#include <cstdint>

namespace astc
{
// Whether the kit decodes square blocks of that side (4, 5, 6, 8, 10, 12).
bool IsSupportedBlockSide(int side);
// Decodes one 16-byte block of side x side texels into RGBA8 texels, rows of
// side x 4 bytes. Malformed blocks decode to the error colour; false only
// when the kit itself fails (unsupported size, no context).
bool DecodeBlockRGBA8(const uint8_t* block, int side, uint8_t* texels);
} // namespace astc
