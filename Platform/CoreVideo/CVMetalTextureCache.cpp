/*
 * Pairs a pixel buffer with a Metal texture and keeps them in step by copying: the buffer's pixels
 * are pushed at creation, and the link registered with the buffer offers copies in both directions
 * afterwards. A texture object retains its buffer and its cache, and the cache retains the device,
 * so each outlives what depends on it. When a texture object dies, its MTLTexture passes to the
 * cache and is released at the next flush or with the cache.
 */
#include "Platform/CoreVideo/CVMetalTextureCache.h"

#include <vector>

#include "Platform/CoreVideo/CVPixelBufferInternal.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/Metal/MTLTexture.h"

namespace corevideo
{
class CVMetalTextureCache : public CFObject
{
public:
    explicit CVMetalTextureCache(mtl::MTLDevice* d) : device(d) { mtl::Retain(device); }
    ~CVMetalTextureCache() override
    {
        // Pending textures go first, while the cache still holds its reference to the device.
        ReleasePending();
        mtl::Release(device);
    }

    void ReleasePending()
    {
        for (mtl::MTLTexture* texture : released)
            mtl::Release(texture);
        released.clear();
    }

    mtl::MTLDevice* device;
    // Each entry carries the one reference its texture object held.
    std::vector<mtl::MTLTexture*> released;
    int flushCount = 0;
};

class CVMetalTexture : public CFObject, public PixelBufferTextureLink
{
public:
    // Takes over the caller's reference to the Metal texture, so only the cache and the buffer are
    // retained.
    CVMetalTexture(CVMetalTextureCache* c, CVPixelBuffer* b, mtl::MTLTexture* t) : cache(c), buffer(b), texture(t)
    {
        CFRetain(cache);
        CFRetain(buffer);
        buffer->Link(this);
    }
    ~CVMetalTexture() override
    {
        // The order matters: unlinking needs the buffer alive, and either release may be the last.
        // The texture is queued before the cache is released, so a cache dying here still releases
        // it.
        buffer->Unlink(this);
        CFRelease(buffer);
        cache->released.push_back(texture);
        CFRelease(cache);
    }

    void PullFromTexture(CVPixelBuffer& target) override
    {
        // Copies mip level 0 using the buffer's own stride, which may be wider than its pixels.
        texture->getBytes(target.pixels.data(), target.bytesPerRow, mtl::MTLRegionMake2D(0, 0, target.width, target.height), 0);
    }
    void PushToTexture(const CVPixelBuffer& source) override
    {
        texture->replaceRegion(mtl::MTLRegionMake2D(0, 0, source.width, source.height), 0, source.pixels.data(),
            source.bytesPerRow);
    }

    CVMetalTextureCache* cache;
    CVPixelBuffer* buffer;
    mtl::MTLTexture* texture;
};

CVReturn CVMetalTextureCacheCreate(const void*, mtl::MTLDevice* device, CVMetalTextureCacheRef* cacheOut)
{
    if (cacheOut == nullptr)
        return kCVReturnInvalidArgument;
    *cacheOut = nullptr;
    if (device == nullptr)
        return kCVReturnInvalidArgument;
    *cacheOut = new CVMetalTextureCache(device);
    return kCVReturnSuccess;
}

CVReturn CVMetalTextureCacheCreateTextureFromImage(const void*, CVMetalTextureCacheRef cache, CVImageBufferRef image,
    mtl::MTLPixelFormat pixelFormat, size_t width, size_t height, size_t planeIndex, CVMetalTextureRef* textureOut)
{
    if (textureOut == nullptr)
        return kCVReturnInvalidArgument;
    *textureOut = nullptr;
    if (cache == nullptr)
        return kCVReturnInvalidArgument;
    if (pixelFormat != mtl::MTLPixelFormatBGRA8Unorm)
        return kCVReturnInvalidPixelFormat;
    const CVReturn status = CheckTextureSource(image, width, height, planeIndex, true);
    if (status != kCVReturnSuccess)
        return status;

    mtl::MTLTextureDescriptor* desc = mtl::MTLTextureDescriptor::New();
    desc->setPixelFormat(mtl::MTLPixelFormatBGRA8Unorm);
    desc->setWidth(width);
    desc->setHeight(height);
    desc->setUsage(mtl::MTLTextureUsage(mtl::MTLTextureUsageShaderRead | mtl::MTLTextureUsageRenderTarget));
    mtl::MTLTexture* texture = cache->device->newTextureWithDescriptor(desc);
    // Released before the result is checked, so the failure path does not leak the descriptor.
    desc->release();
    if (texture == nullptr)
        return kCVReturnAllocationFailed;
    CVMetalTexture* result = new CVMetalTexture(cache, image, texture);
    // The new texture does not yet contain the image; this first copy fills it.
    result->PushToTexture(*image);
    *textureOut = result;
    return kCVReturnSuccess;
}

void CVMetalTextureCacheFlush(CVMetalTextureCacheRef cache, uint64_t)
{
    if (cache == nullptr)
        return;
    // Counts calls, including those with nothing pending. Textures still in use are not affected.
    ++cache->flushCount;
    cache->ReleasePending();
}

mtl::MTLTexture* CVMetalTextureGetTexture(CVMetalTextureRef texture) { return texture ? texture->texture : nullptr; }
bool CVMetalTextureIsFlipped(CVMetalTextureRef) { return false; }
int CVMetalTextureCacheGetFlushCount(CVMetalTextureCacheRef cache) { return cache ? cache->flushCount : 0; }
} // namespace corevideo
