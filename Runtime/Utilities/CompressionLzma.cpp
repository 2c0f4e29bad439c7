/*
 * Decodes LZMA data either in one call or as a stream whose state lives between calls. A stream
 * runs from DecompressStreamInit through repeated DecompressStream calls to
 * DecompressStreamDeinit. The first successful header read allocates the decoder's memory and sets
 * headerRead, which then tells the other methods that there is something to free. The sizes passed
 * in are updated only when a call succeeds.
 */
#include "Runtime/Utilities/CompressionLzma.h"

#include <lzma/LzmaDec.h>

#include <algorithm>

namespace
{
void* LzmaAlloc(void*, size_t size)
{
    return VORLA_MALLOC_ALIGNED(kMemFile, size, 16);
}

void LzmaFree(void*, void* address)
{
    if (address != nullptr)
        VORLA_FREE(kMemFile, address);
}

ISzAlloc g_LzmaAllocator = {LzmaAlloc, LzmaFree};

struct LzmaStreamState
{
    CLzmaDec decoder;
    bool headerRead;
};
}

bool LzmaDecompressor::DecompressMemory(const void* source, size_t* sourceSize, void* destination,
                                        size_t* destinationSize) const
{
    // A block too short for its properties header cannot be decoded.
    if (*sourceSize < LZMA_PROPS_SIZE)
        return false;
    const Byte* props = static_cast<const Byte*>(source);
    // The header is not part of the compressed payload, so it is taken off here and added back to
    // the consumed count.
    SizeT srcLen = *sourceSize - LZMA_PROPS_SIZE;
    SizeT destLen = *destinationSize;
    ELzmaStatus status;
    SRes res = LzmaDecode(static_cast<Byte*>(destination), &destLen, props + LZMA_PROPS_SIZE, &srcLen, props,
                          LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &g_LzmaAllocator);
    if (res != SZ_OK)
        return false;
    *sourceSize = srcLen + LZMA_PROPS_SIZE;
    *destinationSize = destLen;
    return true;
}

bool LzmaDecompressor::DecompressStreamInit(void** statePtr) const
{
    LzmaStreamState* state = static_cast<LzmaStreamState*>(*statePtr);
    if (state == nullptr)
    {
        state = static_cast<LzmaStreamState*>(VORLA_MALLOC_ALIGNED(kMemFile, sizeof(LzmaStreamState), 16));
        *statePtr = state;
    }
    else if (state->headerRead)
    {
        // Must come before LzmaDec_Construct, which clears the decoder's pointers and would lose
        // the old allocations.
        LzmaDec_Free(&state->decoder, &g_LzmaAllocator);
    }
    // A new state is raw memory, so this flag has to be set before anything reads it.
    state->headerRead = false;
    LzmaDec_Construct(&state->decoder);
    return true;
}

void LzmaDecompressor::DecompressStreamDeinit(void* statePtr) const
{
    LzmaStreamState* state = static_cast<LzmaStreamState*>(statePtr);
    if (state == nullptr)
        return;
    if (state->headerRead)
        LzmaDec_Free(&state->decoder, &g_LzmaAllocator);
    VORLA_FREE(kMemFile, state);
}

bool LzmaDecompressor::DecompressStream(void* statePtr, const void* source, size_t* sourceSize, void* destination,
                                        size_t* destinationSize, bool finish) const
{
    LzmaStreamState* state = static_cast<LzmaStreamState*>(statePtr);
    if (state == nullptr)
        return false;

    const Byte* src = static_cast<const Byte*>(source);
    Byte* dest = static_cast<Byte*>(destination);
    size_t consumed = 0;
    size_t produced = 0;

    if (!state->headerRead)
    {
        // A short first piece fails without being consumed or stored, so the caller must present
        // the header again in full.
        if (*sourceSize < LZMA_PROPS_SIZE)
            return false;
        if (LzmaDec_Allocate(&state->decoder, src, LZMA_PROPS_SIZE, &g_LzmaAllocator) != SZ_OK)
            return false;
        LzmaDec_Init(&state->decoder);
        state->headerRead = true;
        // The header counts as consumed even if the destination has no room and the loop never
        // runs.
        consumed = LZMA_PROPS_SIZE;
    }

    // One decode call may stop early, for instance when the circular dictionary wraps, so it is
    // repeated until the output is full, the input runs out or the stream ends. Bytes beyond the
    // returned source count must be passed in again.
    while (produced < *destinationSize)
    {
        SizeT srcLen = *sourceSize - consumed;
        SizeT destLen = *destinationSize - produced;
        ELzmaStatus status;
        SRes res = LzmaDec_DecodeToBuf(&state->decoder, dest + produced, &destLen, src + consumed, &srcLen,
                                       finish ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        if (res != SZ_OK)
            return false;
        consumed += srcLen;
        produced += destLen;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        // No progress means the decoder can do nothing more with what it has.
        if (srcLen == 0 && destLen == 0)
            break;
    }

    *sourceSize = consumed;
    *destinationSize = produced;
    return true;
}

void LimitLzmaStreamDictionary(uint8_t* properties, uint64_t maxOutput)
{
    // Bytes 1 to 4 hold the dictionary size, lowest byte first; byte 0 holds other settings and
    // stays unchanged.
    uint32_t size = 0;
    for (int i = 4; i >= 1; --i)
        size = size << 8 | properties[i];
    // The decoder rounds smaller dictionaries up to 4096 bytes itself.
    const uint64_t limit = std::max<uint64_t>(maxOutput, 4096);
    if (size <= limit)
        return;
    // Here limit is below a 32-bit size, so four bytes hold it. With maxOutput 65536, a stored
    // size of 0x04000000 becomes the bytes 0, 0, 1, 0. This must happen before the first
    // DecompressStream call, which allocates from these bytes.
    for (int i = 1; i <= 4; ++i)
        properties[i] = static_cast<uint8_t>(limit >> (8 * (i - 1)));
}
