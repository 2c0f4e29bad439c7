#pragma once
// A BGRA pixel buffer, reference counted: what the asset reader hands out
// until the pixel buffers of the video stand-in take its place. The rows are
// 64-byte aligned; any thread may retain and release.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace avfoundation
{
enum : uint32_t
{
    kCVPixelFormatType_32BGRA = 1111970369,
};

struct CVPixelBuffer
{
    std::atomic<int> refCount{1};
    size_t width = 0;
    size_t height = 0;
    size_t bytesPerRow = 0;
    uint32_t pixelFormat = kCVPixelFormatType_32BGRA;
    int lockCount = 0;
    uint8_t* data = nullptr;
};
typedef CVPixelBuffer* CVPixelBufferRef;

// Null for an empty size.
CVPixelBufferRef CVPixelBufferCreateBGRA(size_t width, size_t height);
CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer);
void CVPixelBufferRelease(CVPixelBufferRef buffer);
int CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, uint64_t flags);
int CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, uint64_t flags);
void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer);
size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer);
size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer);
size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer);
uint32_t CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer);
} // namespace avfoundation
