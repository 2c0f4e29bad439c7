/*
 * Maps a stored codec number to a newly allocated decompressor, with both LZ4 types sharing one
 * class.
 */
#include "Runtime/Utilities/Compression.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CompressionLz4.h"
#include "Runtime/Utilities/CompressionLzma.h"

#include <cstdio>

IDecompressor* CreateDecompressor(CompressionType type, MemLabelId label)
{
    // There is no default case: a number read from data that matches no enumerator leaves the
    // switch and reaches the error below.
    switch (type)
    {
        case kCompressionNone:
            return nullptr;
        case kCompressionLzma:
            return VORLA_NEW(LzmaDecompressor, label)();
        case kCompressionLz4:
        case kCompressionLz4HC:
            return VORLA_NEW(Lz4Decompressor, label)();
    }
    char message[128];
    std::snprintf(message, sizeof(message), "Decompressing this format (%d) is not supported on this platform.",
                  static_cast<int>(type));
    ErrorString(message);
    return nullptr;
}
