#pragma once
// Pixel buffers turned into textures of the selected rendering API without a
// copy, through the CoreVideo cache of that API. Caches and CoreVideo
// textures are opaque references owned +1 by their maker and released with
// CFRelease. Main thread (the thread of the API's context or device).

#include <cstddef>
#include <cstdint>

#include "Platform/CoreVideo/CMSampleBuffer.h"

namespace mtl
{
class MTLTexture;
}

// The sample-to-texture state of one owner (a camera capture, a video
// player), embedded in it: at most one sample's pixel buffer and texture.
// All three owned; all null in a zeroed one.
struct CMVideoSampling
{
    void* cvTextureCache;
    void* cvTextureCacheTexture;
    corevideo::CVImageBufferRef cvImageBuffer;
};

// Null, with the status on standard output, when the cache cannot be made.
void* CreateCVTextureCache();
void FlushCVTextureCache(void* cache);
// Null, with the status on standard output, when no texture can be made.
void* CreateTextureFromCVTextureCache(void* cache, corevideo::CVImageBufferRef image, size_t width, size_t height);
// The typed getters fail an internal check under the other API.
unsigned GetGLTextureFromCVTextureCache(void* texture);
mtl::MTLTexture* GetMetalTextureFromCVTextureCache(void* texture);
// What the engine takes as a native texture: the MTLTexture object under
// Metal, the GL name under OpenGL ES.
uintptr_t GetTextureFromCVTextureCache(void* texture);
// A surface-backed BGRA buffer the API's cache accepts; null on failure.
corevideo::CVPixelBufferRef CreatePixelBufferForCVTextureCache(size_t width, size_t height);
// A render target the CPU can read: its pixel buffer goes to `pixelBuffer`
// (owned by the caller), the texture over it is returned.
void* CreateReadableRTFromCVTextureCache(void* cache, size_t width, size_t height,
    corevideo::CVPixelBufferRef* pixelBuffer);
bool IsCVTextureFlipped(void* texture);

void CMVideoSampling_Initialize(CMVideoSampling* sampling);
// Releases what is set; a zeroed sampling stays as it is.
void CMVideoSampling_Uninitialize(CMVideoSampling* sampling);
// The sample's texture (0 when none could be made; the sample's buffer is
// kept either way) and its pixel size.
uintptr_t CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, corevideo::CMSampleBufferRef sample,
    size_t* width, size_t* height);
uintptr_t CMVideoSampling_LastSampledTexture(CMVideoSampling* sampling);
