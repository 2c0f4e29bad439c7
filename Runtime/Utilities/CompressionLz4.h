#pragma once
// LZ4 block codec; streaming is not supported (init and stream give false).
// Both sizes of a memory operation must be at most 0x7FFFFFFE.

#include "Runtime/Utilities/Compression.h"

class Lz4Compressor : public ICompressor
{
public:
    CompressionType GetType() const override { return kCompressionLz4; }
    size_t CalculateCompressedBufferSize(size_t inputSize) const override;
    // The level is ignored.
    bool CompressMemory(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                        CompressionLevel level) const override;
    bool CompressStreamInit(void**, CompressionLevel) const override { return false; }
    void CompressStreamDeinit(void*) const override {}
    bool CompressStream(void*, const void*, size_t*, void*, size_t*, bool) const override { return false; }
};

class Lz4Decompressor : public IDecompressor
{
public:
    CompressionType GetType() const override { return kCompressionLz4; }
    // The source size is left as given: the block is consumed whole.
    bool DecompressMemory(const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize) const override;
    bool DecompressStreamInit(void**) const override { return false; }
    void DecompressStreamDeinit(void*) const override {}
    bool DecompressStream(void*, const void*, size_t*, void*, size_t*, bool) const override { return false; }
};
