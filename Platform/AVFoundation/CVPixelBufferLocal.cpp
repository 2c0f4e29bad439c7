/*
 * Allocates BGRA pictures and shares them by reference count. Creation gives the caller one
 * reference; the release that drops the last one frees the pixels and then the buffer. Locking
 * only keeps a count and does not gate access to the base address.
 */
#include "Platform/AVFoundation/CVPixelBufferLocal.h"

#include <cstdlib>

namespace avfoundation
{
CVPixelBufferRef CVPixelBufferCreateBGRA(size_t width, size_t height)
{
    if (width == 0 || height == 0)
        return nullptr;
    CVPixelBuffer* buffer = new CVPixelBuffer;
    buffer->width = width;
    buffer->height = height;
    // Rounds each row up to a multiple of 64 bytes: a width of 100 needs 400 bytes and gets 448.
    // Readers must therefore step by bytesPerRow, not by width * 4.
    buffer->bytesPerRow = (width * 4 + 63) & ~static_cast<size_t>(63);
    // aligned_alloc wants a size that is a multiple of the alignment, which the rounded row length
    // ensures. The pixels start uninitialised.
    buffer->data = static_cast<uint8_t*>(std::aligned_alloc(64, buffer->bytesPerRow * height));
    return buffer;
}

CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer)
{
    if (buffer)
        buffer->refCount.fetch_add(1, std::memory_order_relaxed);
    return buffer;
}

void CVPixelBufferRelease(CVPixelBufferRef buffer)
{
    if (buffer && buffer->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        std::free(buffer->data);
        delete buffer;
    }
}

int CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, uint64_t)
{
    if (!buffer)
        return -6661;
    ++buffer->lockCount;
    return 0;
}

int CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, uint64_t)
{
    if (!buffer || buffer->lockCount == 0)
        return -6661;
    // Locks nest, so each one needs its own unlock; an unlock without a lock is refused above,
    // which keeps the count from going below zero.
    --buffer->lockCount;
    return 0;
}

void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer) { return buffer ? buffer->data : nullptr; }
size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer) { return buffer ? buffer->bytesPerRow : 0; }
size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer) { return buffer ? buffer->width : 0; }
size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer) { return buffer ? buffer->height : 0; }
uint32_t CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer) { return buffer ? buffer->pixelFormat : 0; }
} // namespace avfoundation
