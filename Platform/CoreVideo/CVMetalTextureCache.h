#pragma once
// The Metal texture cache: Metal stand-in textures (shader read and render
// target) over surface-backed BGRA pixel buffers made compatible with Metal.
// A released texture's MTLTexture is kept until the next flush. One thread
// at a time.

#include <cstdint>

#include "Platform/CoreVideo/CVBase.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"
#include "Platform/Metal/MTLTypes.h"

namespace mtl
{
class MTLDevice;
class MTLTexture;
}

namespace corevideo
{
class CVMetalTextureCache;
class CVMetalTexture;
typedef CVMetalTextureCache* CVMetalTextureCacheRef;
typedef CVMetalTexture* CVMetalTextureRef;

// The caches take no attributes; a null device: kCVReturnInvalidArgument.
CVReturn CVMetalTextureCacheCreate(const void* allocator, mtl::MTLDevice* device, CVMetalTextureCacheRef* cacheOut);
// MTLPixelFormatBGRA8Unorm over a BGRA buffer of exactly width × height,
// plane 0; anything else is refused as the GL ES cache does.
CVReturn CVMetalTextureCacheCreateTextureFromImage(const void* allocator, CVMetalTextureCacheRef cache,
    CVImageBufferRef image, mtl::MTLPixelFormat pixelFormat, size_t width, size_t height, size_t planeIndex,
    CVMetalTextureRef* textureOut);
void CVMetalTextureCacheFlush(CVMetalTextureCacheRef cache, uint64_t options);

// Not retained for the caller; lives as long as the CoreVideo texture.
mtl::MTLTexture* CVMetalTextureGetTexture(CVMetalTextureRef texture);
// False: the buffer's first row is the texture's top row.
bool CVMetalTextureIsFlipped(CVMetalTextureRef texture);

int CVMetalTextureCacheGetFlushCount(CVMetalTextureCacheRef cache);
} // namespace corevideo
