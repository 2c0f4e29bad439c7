#pragma once
// The GL ES texture cache: GL textures, in one EAGL context's share group,
// over surface-backed BGRA pixel buffers made compatible with GL ES. The GL
// name of a released texture stays valid until the next flush. Calls make
// the cache's context current for their GL work and restore the thread's
// context; one thread at a time.

#include <cstdint>

#include "Platform/CoreVideo/CVBase.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"

namespace eagl
{
class EAGLContext;
}

namespace corevideo
{
class CVOpenGLESTextureCache;
class CVOpenGLESTexture;
typedef CVOpenGLESTextureCache* CVOpenGLESTextureCacheRef;
typedef CVOpenGLESTexture* CVOpenGLESTextureRef;

// The caches take no attributes; a null context: kCVReturnInvalidArgument.
// The context is not owned: it must outlive the cache and its textures.
CVReturn CVOpenGLESTextureCacheCreate(const void* allocator, eagl::EAGLContext* context,
    CVOpenGLESTextureCacheRef* cacheOut);
// GL_TEXTURE_2D, internal format GL_RGBA, format GL_BGRA_EXT and
// GL_UNSIGNED_BYTE over a BGRA buffer of exactly width × height, plane 0;
// anything else is refused (kCVReturnInvalidArgument, kCVReturnInvalidSize,
// kCVReturnInvalidPixelFormat, or not compatible for a buffer without the
// surface and the GL ES key). The texture holds the buffer's pixels, rows
// from the buffer's first.
CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(const void* allocator, CVOpenGLESTextureCacheRef cache,
    CVImageBufferRef sourceImage, unsigned target, int internalFormat, int width, int height, unsigned format,
    unsigned type, size_t planeIndex, CVOpenGLESTextureRef* textureOut);
// Deletes the GL textures of textures released since the last flush.
void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCacheRef cache, uint64_t options);

unsigned CVOpenGLESTextureGetName(CVOpenGLESTextureRef texture);
unsigned CVOpenGLESTextureGetTarget(CVOpenGLESTextureRef texture);
// True: the buffer's first row is the texture's t = 0 row.
bool CVOpenGLESTextureIsFlipped(CVOpenGLESTextureRef texture);

// Flushes so far (tests).
int CVOpenGLESTextureCacheGetFlushCount(CVOpenGLESTextureCacheRef cache);
} // namespace corevideo
