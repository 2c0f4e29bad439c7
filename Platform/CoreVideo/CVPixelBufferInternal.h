#pragma once
// The pixel buffer's storage and the textures that share it, for the caches.

#include <cstdint>
#include <vector>

#include "Platform/CoreVideo/CVPixelBuffer.h"

namespace corevideo
{
// A cache's texture over a buffer: it copies the buffer's pixels to the GPU
// and back, so that both sides see one image.
class PixelBufferTextureLink
{
public:
    virtual void PullFromTexture(CVPixelBuffer& buffer) = 0;
    virtual void PushToTexture(const CVPixelBuffer& buffer) = 0;

protected:
    ~PixelBufferTextureLink() = default;
};

class CVPixelBuffer : public CFObject
{
public:
    // Rows padded to 64 bytes.
    static size_t RowBytes(size_t width);
    // With a pool (retained), the storage is the pool's and goes back to it
    // at the end.
    CVPixelBuffer(size_t width, size_t height, const CVPixelBufferAttributes& attributes,
        std::vector<uint8_t> storage, CVPixelBufferPool* pool);
    ~CVPixelBuffer() override;

    size_t width, height, bytesPerRow;
    bool surfaceBacked, openGLESCompatible, metalCompatible;
    std::vector<uint8_t> pixels;
    int lockCount = 0;
    CVOptionFlags lockFlags = 0;
    // Newest last; a lock brings back the newest one's pixels.
    std::vector<PixelBufferTextureLink*> textures;
    CVPixelBufferPool* pool;

    void Link(PixelBufferTextureLink* texture);
    void Unlink(PixelBufferTextureLink* texture);
};

// The refusals both caches share; kCVReturnSuccess when the buffer can back
// a texture of that size.
CVReturn CheckTextureSource(CVPixelBuffer* buffer, size_t width, size_t height, size_t planeIndex, bool metal);
} // namespace corevideo
