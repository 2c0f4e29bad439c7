/*
 * Creates BGRA pixel buffers, alone or from a pool, and governs when the CPU may touch their
 * bytes. A buffer holds its storage in a vector; a pooled one takes a free block if the pool has
 * one, and its destructor offers the block back, so storage circulates while the buffer objects
 * themselves are made anew. Lock and unlock are the points where pixels pass between that storage
 * and the linked textures, so CPU reads and writes belong between the two calls.
 */
#include "Platform/CoreVideo/CVPixelBuffer.h"

#include <algorithm>
#include <mutex>

#include "Platform/CoreVideo/CVPixelBufferInternal.h"

namespace corevideo
{
namespace
{
constexpr size_t kMaxSide = 16384;
constexpr size_t kRowAlignment = 64;
// Released storage kept for reuse, beyond which it is freed: a reader's
// frames in flight plus a few.
constexpr size_t kPoolKeeps = 8;
} // namespace

class CVPixelBufferPool : public CFObject
{
public:
    explicit CVPixelBufferPool(const CVPixelBufferAttributes& a) : attributes(a) {}

    CVPixelBufferAttributes attributes;
    // Guards free and allocations. The attributes are read without it, since nothing here changes
    // them after construction.
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> free;
    int allocations = 0;
};

size_t CVPixelBuffer::RowBytes(size_t w)
{
    // Rounds up to a multiple of 64: a width of 16 gives exactly 64 bytes, while 17 needs 68 and
    // gets 128. Pixel access must therefore step by bytesPerRow, not by width * 4.
    return (w * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

CVPixelBuffer::CVPixelBuffer(size_t w, size_t h, const CVPixelBufferAttributes& attributes,
    std::vector<uint8_t> storage, CVPixelBufferPool* p)
    : width(w), height(h), bytesPerRow(RowBytes(w)), surfaceBacked(attributes.ioSurfaceProperties),
      openGLESCompatible(attributes.openGLESCompatibility), metalCompatible(attributes.metalCompatibility),
      pixels(std::move(storage)), pool(p)
{
    // The reference keeps the pool alive until its last buffer is gone, even if the pool's creator
    // releases it earlier.
    if (pool != nullptr)
        CFRetain(pool);
}

CVPixelBuffer::~CVPixelBuffer()
{
    if (pool == nullptr)
        return;
    {
        // The lock's scope closes before CFRelease, because that release may destroy the pool and
        // its mutex with it. When eight blocks are already free, the storage is not moved out and
        // dies with the buffer.
        std::lock_guard<std::mutex> lock(pool->mutex);
        if (pool->free.size() < kPoolKeeps)
            pool->free.push_back(std::move(pixels));
    }
    CFRelease(pool);
}

void CVPixelBuffer::Link(PixelBufferTextureLink* texture)
{
    textures.push_back(texture);
}

void CVPixelBuffer::Unlink(PixelBufferTextureLink* texture)
{
    // Removes every occurrence and keeps the order of the rest, so the last element is still the
    // newest link. A texture that isn't linked is ignored.
    textures.erase(std::remove(textures.begin(), textures.end(), texture), textures.end());
}

// The first failing check decides the result: a null buffer or a plane other than 0, then a size
// that isn't an exact match, then missing compatibility. The metal flag picks both the key that is
// tested and the error returned.
CVReturn CheckTextureSource(CVPixelBuffer* buffer, size_t width, size_t height, size_t planeIndex, bool metal)
{
    if (buffer == nullptr || planeIndex != 0)
        return kCVReturnInvalidArgument;
    if (width != buffer->width || height != buffer->height)
        return kCVReturnInvalidSize;
    if (!buffer->surfaceBacked || !(metal ? buffer->metalCompatible : buffer->openGLESCompatible))
        return metal ? kCVReturnPixelBufferNotMetalCompatible : kCVReturnPixelBufferNotOpenGLCompatible;
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferCreate(const void*, size_t width, size_t height, OSType pixelFormatType,
    const CVPixelBufferAttributes* attributes, CVPixelBufferRef* pixelBufferOut)
{
    if (pixelBufferOut == nullptr)
        return kCVReturnInvalidArgument;
    *pixelBufferOut = nullptr;
    // Stands in for null attributes; its zero keys count as unset, so the checks below pass over
    // them.
    const CVPixelBufferAttributes none;
    const CVPixelBufferAttributes& a = attributes != nullptr ? *attributes : none;
    if (pixelFormatType != kCVPixelFormatType_32BGRA || (a.pixelFormatType != 0 && a.pixelFormatType != pixelFormatType))
        return kCVReturnInvalidPixelFormat;
    // The side limit also bounds the allocation: 16384 pixels make rows of 65536 bytes, and 16384
    // such rows are 1 GiB, so the size product can't overflow.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || (a.width != 0 && a.width != width) ||
        (a.height != 0 && a.height != height))
        return kCVReturnInvalidSize;
    *pixelBufferOut = new CVPixelBuffer(width, height, a, std::vector<uint8_t>(CVPixelBuffer::RowBytes(width) * height), nullptr);
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferPoolCreate(const void*, const CVPixelBufferAttributes* pixelBufferAttributes,
    CVPixelBufferPoolRef* poolOut)
{
    if (poolOut == nullptr)
        return kCVReturnInvalidArgument;
    *poolOut = nullptr;
    const CVPixelBufferAttributes* a = pixelBufferAttributes;
    // Unlike a single buffer, a pool has no separate size arguments, so here zero keys are refused
    // rather than treated as unset.
    if (a == nullptr || a->pixelFormatType != kCVPixelFormatType_32BGRA || a->width == 0 || a->height == 0 ||
        a->width > kMaxSide || a->height > kMaxSide)
        return kCVReturnInvalidPixelBufferAttributes;
    *poolOut = new CVPixelBufferPool(*a);
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferPoolCreatePixelBuffer(const void*, CVPixelBufferPoolRef pool, CVPixelBufferRef* pixelBufferOut)
{
    if (pixelBufferOut == nullptr)
        return kCVReturnInvalidArgument;
    *pixelBufferOut = nullptr;
    if (pool == nullptr)
        return kCVReturnInvalidArgument;
    std::vector<uint8_t> storage;
    {
        // Only the bookkeeping happens under the lock. A block is moved out of the list, so no two
        // buffers can share it; otherwise the allocation is counted here and made after the lock
        // is dropped.
        std::lock_guard<std::mutex> lock(pool->mutex);
        if (!pool->free.empty())
        {
            storage = std::move(pool->free.back());
            pool->free.pop_back();
        }
        else
            ++pool->allocations;
    }
    const CVPixelBufferAttributes& a = pool->attributes;
    // Empty means no block was reused, since the pool's sides are nonzero. New storage is
    // zero-filled by resize, while a reused block keeps its old pixels.
    if (storage.empty())
        storage.resize(CVPixelBuffer::RowBytes(a.width) * a.height);
    *pixelBufferOut = new CVPixelBuffer(a.width, a.height, a, std::move(storage), pool);
    return kCVReturnSuccess;
}

int CVPixelBufferPoolGetAllocationCount(CVPixelBufferPoolRef pool)
{
    if (pool == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(pool->mutex);
    return pool->allocations;
}

size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer) { return buffer ? buffer->width : 0; }
size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer) { return buffer ? buffer->height : 0; }
size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer) { return buffer ? buffer->bytesPerRow : 0; }
size_t CVPixelBufferGetDataSize(CVPixelBufferRef buffer) { return buffer ? buffer->pixels.size() : 0; }
OSType CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer) { return buffer ? kCVPixelFormatType_32BGRA : 0; }
bool CVPixelBufferIsSurfaceBacked(CVPixelBufferRef buffer) { return buffer && buffer->surfaceBacked; }
bool CVPixelBufferIsOpenGLESCompatible(CVPixelBufferRef buffer) { return buffer && buffer->openGLESCompatible; }
bool CVPixelBufferIsMetalCompatible(CVPixelBufferRef buffer) { return buffer && buffer->metalCompatible; }

CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags lockFlags)
{
    if (buffer == nullptr || (lockFlags & ~kCVPixelBufferLock_ReadOnly) != 0)
        return kCVReturnInvalidArgument;
    // A nested lock can't change between read-only and writing, because one lockFlags value serves
    // all levels and decides at the last unlock whether textures are updated.
    if (buffer->lockCount > 0 && buffer->lockFlags != lockFlags)
        return kCVReturnError;
    // Only the outermost lock pulls. Pulling again at a nested lock would overwrite what the CPU
    // has written since the first.
    if (buffer->lockCount++ == 0)
    {
        buffer->lockFlags = lockFlags;
        if (!buffer->textures.empty())
            buffer->textures.back()->PullFromTexture(*buffer);
    }
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags unlockFlags)
{
    if (buffer == nullptr)
        return kCVReturnInvalidArgument;
    if (buffer->lockCount == 0 || unlockFlags != buffer->lockFlags)
        return kCVReturnError;
    // Pixels are pushed when the count returns to zero after a writing lock, and to all linked
    // textures, not just the newest. A read-only lock skips this, as the storage should be
    // unchanged.
    if (--buffer->lockCount == 0 && (unlockFlags & kCVPixelBufferLock_ReadOnly) == 0)
        for (PixelBufferTextureLink* texture : buffer->textures)
            texture->PushToTexture(*buffer);
    return kCVReturnSuccess;
}

void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer)
{
    return buffer != nullptr && buffer->lockCount > 0 ? buffer->pixels.data() : nullptr;
}
} // namespace corevideo
