/*
 * Pairs a pixel buffer with an OpenGL ES texture and keeps them in step by copying. Creation
 * uploads the buffer's rows; later pushes overwrite the same storage, and pulls read it back
 * through a temporary framebuffer. GL work runs with the cache's context current and puts the
 * caller's context and the bindings it touches back afterwards. Names of dead textures collect in
 * the cache and are deleted at a flush or with the cache.
 */
#include "Platform/CoreVideo/CVOpenGLESTextureCache.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <cstring>
#include <vector>

#include "Platform/CoreVideo/CVPixelBufferInternal.h"
#include "Platform/EAGL/EAGLContext.h"

namespace corevideo
{
namespace
{
// The cache's context current for one call, the thread's own back after.
class ContextScope
{
public:
    explicit ContextScope(eagl::EAGLContext* context) : m_Previous(eagl::EAGLContext::GetCurrentContext())
    {
        // Skips the switch when the context is already current. The switch is not checked here;
        // texture creation checks it itself.
        if (context != m_Previous)
            eagl::EAGLContext::SetCurrentContext(context);
    }
    ~ContextScope()
    {
        if (eagl::EAGLContext::GetCurrentContext() != m_Previous)
            eagl::EAGLContext::SetCurrentContext(m_Previous);
    }

private:
    eagl::EAGLContext* m_Previous;
};

// Needs a current context. A null extension string counts as no support, which selects the
// swizzled upload.
bool HasBGRAUpload()
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions != nullptr && std::strstr(extensions, "GL_EXT_texture_format_BGRA8888") != nullptr;
}

// The buffer's rows tightly packed, swizzled to RGBA where the driver takes
// no BGRA upload.
const uint8_t* UploadRows(const CVPixelBuffer& buffer, bool bgra, std::vector<uint8_t>& scratch)
{
    const size_t rowBytes = buffer.width * 4;
    // Only rows that are already packed BGRA go up without a copy. A width of 100 gives 400 bytes;
    // with a stride of 448 the rows must be packed, as core OpenGL ES 2 has no row-length setting
    // for uploads. The result points into the buffer or into scratch, so both must live until the
    // upload is done.
    if (bgra && rowBytes == buffer.bytesPerRow)
        return buffer.pixels.data();
    scratch.resize(rowBytes * buffer.height);
    for (size_t y = 0; y < buffer.height; ++y)
    {
        const uint8_t* src = buffer.pixels.data() + y * buffer.bytesPerRow;
        uint8_t* dst = scratch.data() + y * rowBytes;
        if (bgra)
            std::memcpy(dst, src, rowBytes);
        else
            for (size_t x = 0; x < rowBytes; x += 4)
            {
                // Swaps the first and third bytes: B, G, R, A of 10, 20, 30, 255 becomes R, G, B,
                // A of 30, 20, 10, 255.
                dst[x] = src[x + 2];
                dst[x + 1] = src[x + 1];
                dst[x + 2] = src[x];
                dst[x + 3] = src[x + 3];
            }
    }
    return scratch.data();
}
} // namespace

class CVOpenGLESTextureCache : public CFObject
{
public:
    explicit CVOpenGLESTextureCache(eagl::EAGLContext* c) : context(c) {}
    ~CVOpenGLESTextureCache() override { DeletePending(); }

    void DeletePending()
    {
        // Returns early so that an empty flush causes no context switch.
        if (released.empty())
            return;
        ContextScope scope(context);
        glDeleteTextures(static_cast<GLsizei>(released.size()), released.data());
        released.clear();
    }

    // A plain pointer, not retained here: deletions and transfers switch to this context, so it
    // must live as long as the cache.
    eagl::EAGLContext* context;
    std::vector<GLuint> released;
    int flushCount = 0;
    // Asked of the driver at the first texture (the context is current then).
    int bgraUpload = -1;
};

class CVOpenGLESTexture : public CFObject, public PixelBufferTextureLink
{
public:
    // Takes over the GL name but uploads nothing; the creating function does that next.
    CVOpenGLESTexture(CVOpenGLESTextureCache* c, CVPixelBuffer* b, GLuint n, bool bgra)
        : cache(c), buffer(b), name(n), bgraUpload(bgra)
    {
        CFRetain(cache);
        CFRetain(buffer);
        buffer->Link(this);
    }
    ~CVOpenGLESTexture() override
    {
        buffer->Unlink(this);
        CFRelease(buffer);
        // Queued instead of deleted, so no context has to be current for it. It must come before
        // the cache's release, which may destroy the cache and delete the queued names.
        cache->released.push_back(name);
        CFRelease(cache);
    }

    // The caller makes the cache's context current first. With create set the storage is
    // allocated; otherwise the existing storage is overwritten, which relies on the size being
    // unchanged.
    void Upload(const CVPixelBuffer& source, bool create)
    {
        std::vector<uint8_t> scratch;
        const uint8_t* rows = UploadRows(source, bgraUpload, scratch);
        GLint bound = 0, alignment = 4;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glBindTexture(GL_TEXTURE_2D, name);
        // Packed rows are multiples of 4 bytes, so this alignment adds no padding. With a caller's
        // setting of 8, a row of 3 pixels would be read as 16 bytes instead of 12.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Serves as both internal and data format, since the BGRA extension requires the two to
        // agree.
        const GLenum format = bgraUpload ? GL_BGRA_EXT : GL_RGBA;
        const GLsizei w = static_cast<GLsizei>(source.width), h = static_cast<GLsizei>(source.height);
        if (create)
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, format, GL_UNSIGNED_BYTE, rows);
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, rows);
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }

    void PullFromTexture(CVPixelBuffer& target) override
    {
        ContextScope scope(cache->context);
        // OpenGL ES 3 reads through the read binding alone, leaving the draw
        // framebuffer be; OpenGL ES 2 has one binding for both.
        const GLenum binding = cache->context->GetAPI() >= eagl::kEAGLRenderingAPIOpenGLES3 ? GL_READ_FRAMEBUFFER
                                                                                            : GL_FRAMEBUFFER;
        GLint bound = 0, alignment = 4;
        glGetIntegerv(binding == GL_FRAMEBUFFER ? GL_FRAMEBUFFER_BINDING : GL_READ_FRAMEBUFFER_BINDING, &bound);
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(binding, framebuffer);
        glFramebufferTexture2D(binding, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        // If the framebuffer is incomplete the buffer keeps its old pixels, and the cleanup below
        // still runs.
        if (glCheckFramebufferStatus(binding) == GL_FRAMEBUFFER_COMPLETE)
        {
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            const size_t rowBytes = target.width * 4;
            std::vector<uint8_t> rgba(rowBytes * target.height);
            // RGBA with unsigned bytes is the combination OpenGL ES guarantees for such a texture,
            // so the loop below swaps back to BGRA.
            glReadPixels(0, 0, static_cast<GLsizei>(target.width), static_cast<GLsizei>(target.height), GL_RGBA,
                GL_UNSIGNED_BYTE, rgba.data());
            for (size_t y = 0; y < target.height; ++y)
            {
                const uint8_t* src = rgba.data() + y * rowBytes;
                // Writes the pixels of each row only; padding up to the stride stays as it was.
                uint8_t* dst = target.pixels.data() + y * target.bytesPerRow;
                for (size_t x = 0; x < rowBytes; x += 4)
                {
                    dst[x] = src[x + 2];
                    dst[x + 1] = src[x + 1];
                    dst[x + 2] = src[x];
                    dst[x + 3] = src[x + 3];
                }
            }
            glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        }
        // The caller's framebuffer is bound again before the temporary one goes, as deleting a
        // bound framebuffer would reset the binding to 0.
        glBindFramebuffer(binding, static_cast<GLuint>(bound));
        glDeleteFramebuffers(1, &framebuffer);
    }

    void PushToTexture(const CVPixelBuffer& source) override
    {
        ContextScope scope(cache->context);
        Upload(source, false);
    }

    CVOpenGLESTextureCache* cache;
    CVPixelBuffer* buffer;
    GLuint name;
    bool bgraUpload;
};

CVReturn CVOpenGLESTextureCacheCreate(const void*, eagl::EAGLContext* context, CVOpenGLESTextureCacheRef* cacheOut)
{
    if (cacheOut == nullptr)
        return kCVReturnInvalidArgument;
    *cacheOut = nullptr;
    if (context == nullptr)
        return kCVReturnInvalidArgument;
    *cacheOut = new CVOpenGLESTextureCache(context);
    return kCVReturnSuccess;
}

CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(const void*, CVOpenGLESTextureCacheRef cache,
    CVImageBufferRef sourceImage, unsigned target, int internalFormat, int width, int height, unsigned format,
    unsigned type, size_t planeIndex, CVOpenGLESTextureRef* textureOut)
{
    if (textureOut == nullptr)
        return kCVReturnInvalidArgument;
    *textureOut = nullptr;
    // Negative sizes are refused before the casts to size_t below, which would turn -1 into a huge
    // number.
    if (cache == nullptr || target != GL_TEXTURE_2D || width < 0 || height < 0)
        return kCVReturnInvalidArgument;
    // The caller must name BGRA data even where the driver lacks it; the swizzle happens inside
    // the upload.
    if (internalFormat != GL_RGBA || format != GL_BGRA_EXT || type != GL_UNSIGNED_BYTE)
        return kCVReturnInvalidPixelFormat;
    const CVReturn status = CheckTextureSource(sourceImage, static_cast<size_t>(width), static_cast<size_t>(height),
        planeIndex, false);
    if (status != kCVReturnSuccess)
        return status;

    ContextScope scope(cache->context);
    // If the switch failed, the name would be generated in another context or in none.
    if (eagl::EAGLContext::GetCurrentContext() != cache->context)
        return kCVReturnError;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0)
        return kCVReturnAllocationFailed;
    // Below 0 means not asked yet; the answer is kept for the cache's later textures.
    if (cache->bgraUpload < 0)
        cache->bgraUpload = HasBGRAUpload() ? 1 : 0;
    CVOpenGLESTexture* texture = new CVOpenGLESTexture(cache, sourceImage, name, cache->bgraUpload != 0);
    // The first upload allocates the storage that later pushes overwrite.
    texture->Upload(*sourceImage, true);
    *textureOut = texture;
    return kCVReturnSuccess;
}

void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCacheRef cache, uint64_t)
{
    if (cache == nullptr)
        return;
    // Counts calls, even with nothing pending; names of living textures are not in the list.
    ++cache->flushCount;
    cache->DeletePending();
}

unsigned CVOpenGLESTextureGetName(CVOpenGLESTextureRef texture) { return texture ? texture->name : 0; }
unsigned CVOpenGLESTextureGetTarget(CVOpenGLESTextureRef texture) { return texture ? GL_TEXTURE_2D : 0; }
// The buffer's first row is uploaded first and so lies at t = 0, the bottom in GL's convention. A
// null texture reports false.
bool CVOpenGLESTextureIsFlipped(CVOpenGLESTextureRef texture) { return texture != nullptr; }
int CVOpenGLESTextureCacheGetFlushCount(CVOpenGLESTextureCacheRef cache) { return cache ? cache->flushCount : 0; }
} // namespace corevideo
