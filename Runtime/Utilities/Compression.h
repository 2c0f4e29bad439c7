#pragma once
// Compressor and decompressor objects that hide LZ4 and LZMA. Stored data
// names its codec by a CompressionType; CreateDecompressor maps it to an object.
// Every operation reports failure by its result; a failed operation may leave
// the destination partly written.

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstddef>
#include <cstdint>

enum CompressionType : int32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3, // decompressed exactly like kCompressionLz4
};

enum CompressionLevel : int32_t
{
    kCompressionLevelNone = 0,
    kCompressionLevelFastest = 1,
    kCompressionLevelFast = 2,
    kCompressionLevelNormal = 3,
    kCompressionLevelHigh = 4,
    kCompressionLevelMaximum = 5,
};

class ICompressor
{
public:
    virtual ~ICompressor() = default;
    virtual CompressionType GetType() const = 0;
    // Worst-case destination size for inputSize bytes.
    virtual size_t CalculateCompressedBufferSize(size_t inputSize) const = 0;
    // destinationSize: in the room, out the bytes produced.
    virtual bool CompressMemory(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                                CompressionLevel level) const = 0;
    virtual bool CompressStreamInit(void** state, CompressionLevel level) const = 0;
    virtual void CompressStreamDeinit(void* state) const = 0;
    virtual bool CompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                                size_t* destinationSize, bool finish) const = 0;
};

class IDecompressor
{
public:
    virtual ~IDecompressor() = default;
    virtual CompressionType GetType() const = 0;
    // sourceSize: in the bytes available, out the bytes consumed (where the codec
    // knows it). destinationSize: in the room, out the bytes produced.
    virtual bool DecompressMemory(const void* source, size_t* sourceSize, void* destination,
                                  size_t* destinationSize) const = 0;
    // A null *state is allocated; an existing one is reset for a new stream.
    virtual bool DecompressStreamInit(void** state) const = 0;
    // Frees the state; null is allowed.
    virtual void DecompressStreamDeinit(void* state) const = 0;
    virtual bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                                  size_t* destinationSize, bool finish) const = 0;
};

// Null for kCompressionNone (nothing to decompress) and, with an error logged, for
// unknown types. The caller owns the object: VORLA_DELETE(ptr, label) with the same label.
IDecompressor* CreateDecompressor(CompressionType type, MemLabelId label);
