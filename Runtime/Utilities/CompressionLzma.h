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
    // The first call must bring the whole header; later calls may bring the
    // rest in pieces of any size. finish asks the decoder to end the stream at
    // the destination's end.
    bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize, bool finish) const override;
};
