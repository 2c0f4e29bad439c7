#pragma once
// CVPixelBuffer: one plane of 32-bit BGRA pixels, rows padded to 64 bytes.
// The CPU reaches the pixels only between lock and unlock (the base address
// is null otherwise, as for a surface-backed buffer). Textures made from a
// buffer by a texture cache share its pixels: a lock first brings back what
// the GPU drew into them, an unlock after writing hands the pixels to them.

#include <cstddef>
#include <cstdint>

#include "Platform/CoreVideo/CVBase.h"

namespace corevideo
{
typedef uint32_t OSType;
// "BGRA" as four letters.
constexpr OSType kCVPixelFormatType_32BGRA = 0x42475241u;

typedef uint64_t CVOptionFlags;
constexpr CVOptionFlags kCVPixelBufferLock_ReadOnly = 1;

// The attribute dictionary of a new buffer, one field per key; unset keys
// are zero. Texture caches take only surface-backed buffers (an empty
// IOSurface properties dictionary) made compatible with their API.
struct CVPixelBufferAttributes
{
    OSType pixelFormatType = 0;              // kCVPixelBufferPixelFormatTypeKey
    size_t width = 0;                        // kCVPixelBufferWidthKey
    size_t height = 0;                       // kCVPixelBufferHeightKey
    bool metalCompatibility = false;         // kCVPixelBufferMetalCompatibilityKey
    bool openGLESCompatibility = false;      // kCVPixelBufferOpenGLESCompatibilityKey
    bool ioSurfaceProperties = false;        // kCVPixelBufferIOSurfacePropertiesKey present
};

class CVPixelBuffer;
typedef CVPixelBuffer* CVPixelBufferRef;
typedef CVPixelBuffer* CVImageBufferRef;

// Sides 1 to 16384; the only format is BGRA. The attributes may be null;
// their size keys, when set, must match width and height.
CVReturn CVPixelBufferCreate(const void* allocator, size_t width, size_t height, OSType pixelFormatType,
    const CVPixelBufferAttributes* attributes, CVPixelBufferRef* pixelBufferOut);

size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer);
size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer);
size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer);
size_t CVPixelBufferGetDataSize(CVPixelBufferRef buffer);
OSType CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer);
bool CVPixelBufferIsSurfaceBacked(CVPixelBufferRef buffer);
bool CVPixelBufferIsOpenGLESCompatible(CVPixelBufferRef buffer);
bool CVPixelBufferIsMetalCompatible(CVPixelBufferRef buffer);

// Locks nest; an unlock must repeat the lock's flags. Unlock without a lock
// or with other flags answers kCVReturnError and changes nothing.
CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags lockFlags);
CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags unlockFlags);
// Null unless locked.
void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer);

// Buffers of one size and kind whose storage is reused once released, so a
// stream of frames allocates only while it grows. Buffers may be released
// on any thread.
class CVPixelBufferPool;
typedef CVPixelBufferPool* CVPixelBufferPoolRef;

// The attributes must give the BGRA format, width and height;
// kCVReturnInvalidPixelBufferAttributes otherwise.
CVReturn CVPixelBufferPoolCreate(const void* allocator, const CVPixelBufferAttributes* pixelBufferAttributes,
    CVPixelBufferPoolRef* poolOut);
// A buffer of the pool's kind; its pixels are what a released one left.
CVReturn CVPixelBufferPoolCreatePixelBuffer(const void* allocator, CVPixelBufferPoolRef pool,
    CVPixelBufferRef* pixelBufferOut);
// Storage blocks made so far (tests).
int CVPixelBufferPoolGetAllocationCount(CVPixelBufferPoolRef pool);
} // namespace corevideo
