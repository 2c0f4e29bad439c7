#pragma once
// LZMA decoder over data that starts with the 5-byte properties header (no size
// field). One-shot and streaming; the stream state and the decoder's own
// allocations live under kMemFile.

#include "Runtime/Utilities/Compression.h"

class LzmaDecompressor : public IDecompressor
{
public:
    CompressionType GetType() const override { return kCompressionLzma; }
    bool DecompressMemory(const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize) const override;
    bool DecompressStreamInit(void** state) const override;
    void DecompressStreamDeinit(void* state) const override;
    // The first call must bring the whole header and allocates the dictionary
    // it names (see LimitLzmaStreamDictionary); later calls may bring the
    // rest in pieces of any size. finish asks the decoder to end the stream at
    // the destination's end.
    bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize, bool finish) const override;
};

// A stream that decodes at most maxOutput bytes never reaches back further:
// lowers the dictionary size in the 5 property bytes to that (at least the
// decoder's 4096), so a damaged header cannot make the decoder allocate gigabytes.
void LimitLzmaStreamDictionary(uint8_t* properties, uint64_t maxOutput);
