/*
 * Gives Metal and OpenGL ES one interface for turning CoreVideo image buffers into textures
 * without the caller knowing which API runs. Handles are untyped pointers, and each function casts
 * them according to the API selected at the time of the call, so a handle must be used under the
 * API that created it. The CMVideoSampling functions build on this for video: initialize once,
 * sample per frame, uninitialize at the end. The sampling struct owns the cache, the latest image
 * and its texture.
 */
#include "Classes/CVTextureCache.h"

#include <cstdio>

#include "Classes/VorlaAppController.h"
#include "Platform/CoreVideo/CVMetalTextureCache.h"
#include "Platform/CoreVideo/CVOpenGLESTextureCache.h"
#include "Platform/Foundation/AssertionHandler.h"
#include "Platform/Metal/MTLDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

#include <GLES2/gl2ext.h>

using namespace corevideo;

namespace
{
bool IsMetal()
{
    return VorlaSelectedRenderingAPI() == apiMetal;
}

// Both caches report under the GL ES call's name, without a line end.
void PrintStatus(const char* call, CVReturn status)
{
    std::printf("Error at %s: %d", call, static_cast<int>(status));
    std::fflush(stdout);
}
} // namespace

// The caller owns the result and gives it back with CFRelease, as CMVideoSampling_Uninitialize
// does. Null means failure, after the status has been printed.
void* CreateCVTextureCache()
{
    void* cache = nullptr;
    CVReturn status;
    if (IsMetal())
        status = CVMetalTextureCacheCreate(nullptr, static_cast<mtl::MTLDevice*>(VorlaGetMetalDevice()),
            reinterpret_cast<CVMetalTextureCacheRef*>(&cache));
    else
        status = CVOpenGLESTextureCacheCreate(nullptr, VorlaGetMainScreenContextGLES(),
            reinterpret_cast<CVOpenGLESTextureCacheRef*>(&cache));
    if (status != kCVReturnSuccess)
    {
        PrintStatus("CVOpenGLESTextureCacheCreate", status);
        return nullptr;
    }
    return cache;
}

// Lets the cache recycle textures nobody holds any more, so it does its work after the old texture
// has been released.
void FlushCVTextureCache(void* cache)
{
    if (IsMetal())
        CVMetalTextureCacheFlush(static_cast<CVMetalTextureCacheRef>(cache), 0);
    else
        CVOpenGLESTextureCacheFlush(static_cast<CVOpenGLESTextureCacheRef>(cache), 0);
}

// Both branches expect 8-bit BGRA pixels, the format CreatePixelBufferForCVTextureCache makes. In
// GL ES the texture's internal format is GL_RGBA and GL_BGRA_EXT describes the source order. The 0
// before the output pointer selects the first plane. The caller owns the returned texture.
void* CreateTextureFromCVTextureCache(void* cache, CVImageBufferRef image, size_t width, size_t height)
{
    void* texture = nullptr;
    CVReturn status;
    if (IsMetal())
        status = CVMetalTextureCacheCreateTextureFromImage(nullptr, static_cast<CVMetalTextureCacheRef>(cache), image,
            mtl::MTLPixelFormatBGRA8Unorm, width, height, 0, reinterpret_cast<CVMetalTextureRef*>(&texture));
    else
        status = CVOpenGLESTextureCacheCreateTextureFromImage(nullptr, static_cast<CVOpenGLESTextureCacheRef>(cache),
            image, GL_TEXTURE_2D, GL_RGBA, static_cast<int>(width), static_cast<int>(height), GL_BGRA_EXT,
            GL_UNSIGNED_BYTE, 0, reinterpret_cast<CVOpenGLESTextureRef*>(&texture));
    if (status != kCVReturnSuccess)
    {
        PrintStatus("CVOpenGLESTextureCacheCreateTextureFromImage", status);
        return nullptr;
    }
    return texture;
}

unsigned GetGLTextureFromCVTextureCache(void* texture)
{
    if (IsMetal())
    {
        foundation::HandleAssertionFailure("VorlaSelectedRenderingAPI() != apiMetal");
        return 0;
    }
    return CVOpenGLESTextureGetName(static_cast<CVOpenGLESTextureRef>(texture));
}

mtl::MTLTexture* GetMetalTextureFromCVTextureCache(void* texture)
{
    if (!IsMetal())
    {
        foundation::HandleAssertionFailure("VorlaSelectedRenderingAPI() == apiMetal");
        return nullptr;
    }
    return CVMetalTextureGetTexture(static_cast<CVMetalTextureRef>(texture));
}

// Packs either kind of texture into one integer: the object pointer under Metal, the texture name
// under GL ES. The integer carries no ownership; the texture handle must stay alive while it is
// used.
uintptr_t GetTextureFromCVTextureCache(void* texture)
{
    if (IsMetal())
        return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return GetGLTextureFromCVTextureCache(texture);
}

CVPixelBufferRef CreatePixelBufferForCVTextureCache(size_t width, size_t height)
{
    CVPixelBufferAttributes attributes;
    attributes.pixelFormatType = kCVPixelFormatType_32BGRA;
    attributes.width = width;
    attributes.height = height;
    if (IsMetal())
        attributes.metalCompatibility = true;
    else
        attributes.openGLESCompatibility = true;
    // IOSurface backing is what lets the GPU texture share the buffer's memory instead of copying
    // it.
    attributes.ioSurfaceProperties = true;
    // Starts as null, so the caller gets null when creation yields no buffer.
    CVPixelBufferRef buffer = nullptr;
    CVPixelBufferCreate(nullptr, width, height, kCVPixelFormatType_32BGRA, &attributes, &buffer);
    return buffer;
}

// Hands out two objects, the buffer through pixelBuffer and the texture as the result, and the
// caller has to release both.
void* CreateReadableRTFromCVTextureCache(void* cache, size_t width, size_t height, CVPixelBufferRef* pixelBuffer)
{
    *pixelBuffer = CreatePixelBufferForCVTextureCache(width, height);
    return CreateTextureFromCVTextureCache(cache, *pixelBuffer, width, height);
}

bool IsCVTextureFlipped(void* texture)
{
    if (IsMetal())
        return CVMetalTextureIsFlipped(static_cast<CVMetalTextureRef>(texture));
    return CVOpenGLESTextureIsFlipped(static_cast<CVOpenGLESTextureRef>(texture));
}

void CMVideoSampling_Initialize(CMVideoSampling* sampling)
{
    // Cleared first because the sampling and cleanup functions release whatever is not null, and
    // the struct may arrive with arbitrary contents.
    sampling->cvTextureCache = nullptr;
    sampling->cvTextureCacheTexture = nullptr;
    sampling->cvImageBuffer = nullptr;
    sampling->cvTextureCache = CreateCVTextureCache();
}

// Each field is set to null after its release, so a second call does nothing.
void CMVideoSampling_Uninitialize(CMVideoSampling* sampling)
{
    if (sampling->cvImageBuffer != nullptr)
    {
        CFRelease(sampling->cvImageBuffer);
        sampling->cvImageBuffer = nullptr;
    }
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        CFRelease(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
    }
    if (sampling->cvTextureCache != nullptr)
    {
        CFRelease(sampling->cvTextureCache);
        sampling->cvTextureCache = nullptr;
    }
}

uintptr_t CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, CMSampleBufferRef sample, size_t* width,
    size_t* height)
{
    if (sampling->cvImageBuffer != nullptr)
        CFRelease(sampling->cvImageBuffer);
    // The sample only lends its image buffer. The extra retain keeps the pixels alive after the
    // caller lets the sample go, until the next frame or the cleanup.
    sampling->cvImageBuffer = static_cast<CVImageBufferRef>(const_cast<void*>(CFRetain(CMSampleBufferGetImageBuffer(sample))));
    *width = CVPixelBufferGetWidth(sampling->cvImageBuffer);
    *height = CVPixelBufferGetHeight(sampling->cvImageBuffer);

    // Release comes before flush: while the struct still held the old texture, the cache could not
    // reclaim it.
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        CFRelease(sampling->cvTextureCacheTexture);
        FlushCVTextureCache(sampling->cvTextureCache);
    }
    sampling->cvTextureCacheTexture =
        CreateTextureFromCVTextureCache(sampling->cvTextureCache, sampling->cvImageBuffer, *width, *height);

    uintptr_t result = 0;
    // If no texture was made the result stays 0, but width and height still describe the new
    // image.
    if (sampling->cvTextureCacheTexture != nullptr)
        result = GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);

    // Without a GL device nothing samples the texture, so there is nothing
    // to set up for it.
    if (!IsMetal() && gGL != nullptr)
    {
        ApiGLES& gl = *gGL;
        // The binding in use is saved and put back below, so the caller's GL state on this unit is
        // not disturbed.
        GLint previous = 0;
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(result));
        // A new GL texture expects mipmaps by default and this one has a single level, so a plain
        // linear filter is needed. Clamping matters as well, since OpenGL ES 2 does not allow
        // repeat for sizes that are not powers of two, which video frames often have.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    return result;
}

// Returns the current frame's texture without sampling again. It belongs to the struct and lasts
// until the next sample or the cleanup, so call this after a successful sample.
uintptr_t CMVideoSampling_LastSampledTexture(CMVideoSampling* sampling)
{
    return GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
}
