// Both texture caches on the real devices (llvmpipe's GL ES, lavapipe's
// Vulkan under the Metal stand-in): a texture shows its buffer's pixels, the
// buffer's lock brings back what the GPU drew, an unlock after writing
// reaches the texture, and released textures go at the flush. The pixels
// come from ffmpeg's test card, written by ffmpeg both as BGRA (into the
// buffer) and as RGBA (what GL must read back).

#include "Platform/CoreVideo/CVMetalTextureCache.h"
#include "Platform/CoreVideo/CVOpenGLESTextureCache.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/Metal/Metal.h"
#include "Tests/Support/RunCommand.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace corevideo;

namespace
{
// The padding is wanted: a width that is a multiple of 16 would have none, and code that mixed up
// the packed and the padded row length would pass unnoticed.
constexpr size_t kWidth = 38, kHeight = 22; // padded rows: 152 bytes in 192

// One raw frame, packed without padding: 38 * 22 * 4 = 3344 bytes. The source is the same for each
// format, so the BGRA and RGBA cards hold one picture in two byte orders.
std::string TestCard(const char* pixelFormat)
{
    return RunCommand("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=" + std::to_string(kWidth) + "x" +
                      std::to_string(kHeight) + " -frames:v 1 -pix_fmt " + pixelFormat + " -f rawvideo -");
}

// The caller owns the buffer and has to release it. The defaults match the size that NewTexture
// asks for.
CVPixelBufferRef NewBuffer(bool gles, bool metal, bool surface = true, size_t width = kWidth, size_t height = kHeight)
{
    CVPixelBufferAttributes attributes;
    attributes.openGLESCompatibility = gles;
    attributes.metalCompatibility = metal;
    attributes.ioSurfaceProperties = surface;
    CVPixelBufferRef buffer = nullptr;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros work only in functions that return
    // void.
    EXPECT_EQ(CVPixelBufferCreate(nullptr, width, height, kCVPixelFormatType_32BGRA, &attributes, &buffer), 0);
    return buffer;
}

// Tightly packed rows in, the buffer's padded rows out, and back.
void WriteRows(CVPixelBufferRef buffer, const std::string& tight)
{
    // Flags 0 lock for writing, which is what makes the unlock below carry the rows on to the
    // textures.
    ASSERT_EQ(CVPixelBufferLockBaseAddress(buffer, 0), 0);
    uint8_t* base = static_cast<uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
    // Only the pixels are copied, 152 bytes of each 192, and the padding stays as it is. The
    // string must hold width * 4 * height bytes, as nothing here checks its length.
    const size_t row = CVPixelBufferGetWidth(buffer) * 4;
    for (size_t y = 0; y < CVPixelBufferGetHeight(buffer); ++y)
        std::memcpy(base + y * CVPixelBufferGetBytesPerRow(buffer), tight.data() + y * row, row);
    ASSERT_EQ(CVPixelBufferUnlockBaseAddress(buffer, 0), 0);
}

// The reverse of WriteRows, dropping the padding, so the result compares directly with a test
// card.
std::string ReadRows(CVPixelBufferRef buffer)
{
    std::string tight;
    // Read-only is enough to bring back what the GPU drew. The lock has to come before the base
    // address is asked for, which is null outside a lock.
    EXPECT_EQ(CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), 0);
    const uint8_t* base = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
    const size_t row = CVPixelBufferGetWidth(buffer) * 4;
    for (size_t y = 0; y < CVPixelBufferGetHeight(buffer); ++y)
        tight.append(reinterpret_cast<const char*>(base + y * CVPixelBufferGetBytesPerRow(buffer)), row);
    EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), 0);
    return tight;
}

// On both OpenGL ES APIs.
class GLESCacheTest : public ::testing::TestWithParam<eagl::EAGLRenderingAPI>
{
protected:
    void SetUp() override
    {
        context.reset(eagl::EAGLContext::InitWithAPI(GetParam()));
        ASSERT_NE(context, nullptr) << "EGL with Mesa's llvmpipe is required";
        ASSERT_EQ(CVOpenGLESTextureCacheCreate(nullptr, context.get(), &cache), 0);
        // Counted once the cache exists, so the cache is part of the baseline and a test can
        // compare while it is still alive.
        live = CFLiveObjectCount();
    }
    void TearDown() override
    {
        // The cache goes while its context still exists: the context is a member and is destroyed
        // only after TearDown.
        CFRelease(cache);
        eagl::EAGLContext::SetCurrentContext(nullptr);
    }

    // The size is fixed, so the buffer must be kWidth by kHeight. The source format is BGRA, the
    // buffer's own byte order, though the texture is RGBA inside. The caller releases the result.
    CVOpenGLESTextureRef NewTexture(CVPixelBufferRef buffer)
    {
        CVOpenGLESTextureRef texture = nullptr;
        EXPECT_EQ(CVOpenGLESTextureCacheCreateTextureFromImage(nullptr, cache, buffer, GL_TEXTURE_2D, GL_RGBA,
                      kWidth, kHeight, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0, &texture), 0);
        return texture;
    }
    // GL's own read of the texture, RGBA rows from t = 0.
    std::string ReadTexture(GLuint name)
    {
        // OpenGL ES has no call that reads a texture directly, so it is attached to a framebuffer
        // made for the purpose. The context must be current, and framebuffer 0 is bound
        // afterwards, whatever was bound before.
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        std::string rgba(kWidth * kHeight * 4, '\0');
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        return rgba;
    }

    std::unique_ptr<eagl::EAGLContext> context;
    CVOpenGLESTextureCacheRef cache = nullptr;
    int64_t live = 0;
};

// Follows the pixels through all three hand-overs: from buffer to texture at creation, from GL to
// the CPU at a lock, and from the CPU to GL at the unlock after a write.
TEST_P(GLESCacheTest, TextureShowsTheBufferAndTheLockBringsBackWhatGLDrew)
{
    const std::string bgra = TestCard("bgra"), rgba = TestCard("rgba");
    // Checked before WriteRows, which would read past the end of a shorter string.
    ASSERT_EQ(bgra.size(), kWidth * kHeight * 4) << "ffmpeg is required";
    CVPixelBufferRef buffer = NewBuffer(true, false);
    WriteRows(buffer, bgra);

    // Made with no context current: the thread is left as it was.
    CVOpenGLESTextureRef texture = NewTexture(buffer);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(eagl::EAGLContext::GetCurrentContext(), nullptr);
    EXPECT_EQ(CVOpenGLESTextureGetTarget(texture), static_cast<unsigned>(GL_TEXTURE_2D));
    // Reported as flipped, unlike the Metal texture further down. The read below shows what that
    // means in GL: the buffer's first row lies at t = 0, where GL counts from the bottom.
    EXPECT_TRUE(CVOpenGLESTextureIsFlipped(texture));
    const GLuint name = CVOpenGLESTextureGetName(texture);

    // Made current only now, since the creation above had to run without a current context; the GL
    // calls from here on need one.
    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(context.get()));
    EXPECT_EQ(ReadTexture(name), rgba);

    // GL draws; the CPU sees it at the next lock, in BGRA order.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    glViewport(0, 0, kWidth, kHeight);
    // Values that land on whole bytes: 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153, or 33, 66
    // and 99 in hex. All differ, so a swapped channel shows.
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The lock reads with framebuffers of its own and leaves the bindings.
    GLuint bindings[2] = {};
    glGenFramebuffers(2, bindings);
    // OpenGL ES 2 has a single framebuffer binding, OpenGL ES 3 one for drawing and one for
    // reading. Two different names there reveal a lock that restores just one of them or mixes
    // them up.
    const bool separateRead = GetParam() == eagl::kEAGLRenderingAPIOpenGLES3;
    glBindFramebuffer(separateRead ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER, bindings[0]);
    if (separateRead)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, bindings[1]);
    // The lock inside this call is what fetches the cleared pixels from GL.
    const std::string drawn = ReadRows(buffer);
    GLint draw = 0, read = 0;
    // On OpenGL ES 3 this query returns the draw binding, so the read binding needs the query of
    // its own below.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &draw);
    EXPECT_EQ(static_cast<GLuint>(draw), bindings[0]);
    if (separateRead)
    {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        EXPECT_EQ(static_cast<GLuint>(read), bindings[1]);
    }
    // On OpenGL ES 3 this target resets both bindings at once.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(2, bindings);
    glDeleteFramebuffers(1, &framebuffer);
    // Blue comes first in the buffer, so the clear colour reads 99 66 33 ff. ASSERT stops at the
    // first wrong pixel instead of reporting up to 836 of them.
    for (size_t i = 0; i < drawn.size(); i += 4)
        ASSERT_EQ(std::string(drawn, i, 4), std::string("\x99\x66\x33\xff", 4)) << "pixel " << i / 4;

    // The CPU writes; GL sees it after the unlock.
    WriteRows(buffer, bgra);
    // This time a context was current during the lock and unlock, and it has to be so still.
    EXPECT_EQ(eagl::EAGLContext::GetCurrentContext(), context.get());
    EXPECT_EQ(ReadTexture(name), rgba);

    CFRelease(texture);
    CFRelease(buffer);
    // No flush is needed for this count: the texture object goes with its last reference, and only
    // the GL name waits for the flush.
    EXPECT_EQ(CFLiveObjectCount(), live);
}

TEST_P(GLESCacheTest, ReleasedTexturesLastUntilTheFlush)
{
    CVPixelBufferRef buffer = NewBuffer(true, false);
    CVOpenGLESTextureRef first = NewTexture(buffer);
    CVOpenGLESTextureRef second = NewTexture(buffer);
    // The names are read while both references are held, because the first texture can no longer
    // be asked after its release.
    const GLuint firstName = CVOpenGLESTextureGetName(first), secondName = CVOpenGLESTextureGetName(second);
    // Two live textures of one buffer do not share a GL name, so releasing one cannot take the
    // other's away.
    EXPECT_NE(firstName, secondName);
    CFRelease(first);
    // glIsTexture answers for the current context only, so without this the checks below would say
    // nothing about the names.
    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(context.get()));
    EXPECT_TRUE(glIsTexture(firstName));
    EXPECT_EQ(CVOpenGLESTextureCacheGetFlushCount(cache), 0);
    CVOpenGLESTextureCacheFlush(cache, 0);
    EXPECT_EQ(CVOpenGLESTextureCacheGetFlushCount(cache), 1);
    EXPECT_FALSE(glIsTexture(firstName));
    EXPECT_TRUE(glIsTexture(secondName)) << "still held";
    CFRelease(second);
    CFRelease(buffer);
    // The buffer is already released here: clearing out a texture's name does not depend on the
    // test still holding its buffer.
    CVOpenGLESTextureCacheFlush(cache, 0);
    EXPECT_FALSE(glIsTexture(secondName));
}

TEST_P(GLESCacheTest, RefusesWhatItCannotShare)
{
    // The third buffer does ask for OpenGL ES but has no surface, which shows that the flag alone
    // is not enough.
    CVPixelBufferRef gles = NewBuffer(true, false), metalOnly = NewBuffer(false, true), plain = NewBuffer(true, false, false);
    // Each row departs in one point from the call that NewTexture makes with success, so the
    // expected code can come from that point alone.
    struct Case
    {
        const char* what;
        CVPixelBufferRef buffer;
        unsigned target;
        int internalFormat, width;
        unsigned format;
        size_t plane;
        CVReturn expected;
    } cases[] = {
        {"no surface", plain, GL_TEXTURE_2D, GL_RGBA, kWidth, GL_BGRA_EXT, 0, kCVReturnPixelBufferNotOpenGLCompatible},
        {"Metal only", metalOnly, GL_TEXTURE_2D, GL_RGBA, kWidth, GL_BGRA_EXT, 0, kCVReturnPixelBufferNotOpenGLCompatible},
        {"other width", gles, GL_TEXTURE_2D, GL_RGBA, kWidth + 1, GL_BGRA_EXT, 0, kCVReturnInvalidSize},
        {"RGBA source", gles, GL_TEXTURE_2D, GL_RGBA, kWidth, GL_RGBA, 0, kCVReturnInvalidPixelFormat},
        {"cube target", gles, GL_TEXTURE_CUBE_MAP, GL_RGBA, kWidth, GL_BGRA_EXT, 0, kCVReturnInvalidArgument},
        {"plane 1", gles, GL_TEXTURE_2D, GL_RGBA, kWidth, GL_BGRA_EXT, 1, kCVReturnInvalidArgument},
        {"no buffer", nullptr, GL_TEXTURE_2D, GL_RGBA, kWidth, GL_BGRA_EXT, 0, kCVReturnInvalidArgument},
    };
    for (const Case& c : cases)
    {
        // Not null to start with, so the check below proves that a refusal writes null.
        CVOpenGLESTextureRef texture = reinterpret_cast<CVOpenGLESTextureRef>(1);
        EXPECT_EQ(CVOpenGLESTextureCacheCreateTextureFromImage(nullptr, cache, c.buffer, c.target, c.internalFormat,
                      c.width, kHeight, c.format, GL_UNSIGNED_BYTE, c.plane, &texture), c.expected) << c.what;
        EXPECT_EQ(texture, nullptr) << c.what;
    }
    CVOpenGLESTextureCacheRef none = nullptr;
    EXPECT_EQ(CVOpenGLESTextureCacheCreate(nullptr, nullptr, &none), kCVReturnInvalidArgument);
    EXPECT_EQ(none, nullptr);
    CFRelease(gles);
    CFRelease(metalOnly);
    CFRelease(plain);
    // A refused call must not keep a reference to its buffer, or the count would stay above the
    // baseline.
    EXPECT_EQ(CFLiveObjectCount(), live);
}

INSTANTIATE_TEST_SUITE_P(APIs, GLESCacheTest,
    ::testing::Values(eagl::kEAGLRenderingAPIOpenGLES2, eagl::kEAGLRenderingAPIOpenGLES3),
    [](const ::testing::TestParamInfo<eagl::EAGLRenderingAPI>& info) {
        // gtest allows only letters, digits and underscores in these names, hence no spaces.
        return info.param == eagl::kEAGLRenderingAPIOpenGLES2 ? "OpenGLES2" : "OpenGLES3";
    });

class MetalCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = mtl::MTLCreateSystemDefaultDevice();
        ASSERT_NE(device, nullptr) << "Vulkan 1.3 (lavapipe) is required";
        ASSERT_EQ(CVMetalTextureCacheCreate(nullptr, device, &cache), 0);
        // As in the GL fixture, the cache is counted into the baseline.
        live = CFLiveObjectCount();
    }
    void TearDown() override
    {
        // The cache is released before the device it was created on.
        CFRelease(cache);
        mtl::Release(device);
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it spans the
    // whole test.
    mtl::MTLAutoreleasePool pool;
    mtl::MTLDevice* device = nullptr;
    CVMetalTextureCacheRef cache = nullptr;
    int64_t live = 0;
};

// The same round trip as on GL, with getBytes and replaceRegion standing for the device side, so
// no drawing is needed.
TEST_F(MetalCacheTest, TextureShowsTheBufferAndTheLockBringsBackWhatTheDeviceHolds)
{
    const std::string bgra = TestCard("bgra");
    ASSERT_EQ(bgra.size(), kWidth * kHeight * 4) << "ffmpeg is required";
    CVPixelBufferRef buffer = NewBuffer(false, true);
    WriteRows(buffer, bgra);
    CVMetalTextureRef texture = nullptr;
    ASSERT_EQ(CVMetalTextureCacheCreateTextureFromImage(nullptr, cache, buffer, mtl::MTLPixelFormatBGRA8Unorm, kWidth,
                  kHeight, 0, &texture), 0);
    EXPECT_FALSE(CVMetalTextureIsFlipped(texture));
    mtl::MTLTexture* metal = CVMetalTextureGetTexture(texture);
    ASSERT_NE(metal, nullptr);
    EXPECT_EQ(metal->pixelFormat(), mtl::MTLPixelFormatBGRA8Unorm);
    EXPECT_EQ(metal->width(), kWidth);
    EXPECT_EQ(metal->height(), kHeight);
    EXPECT_NE(metal->usage() & mtl::MTLTextureUsageRenderTarget, 0u) << "readable render targets draw into it";

    std::string held(bgra.size(), '\0');
    // The row length given is that of the packed string, 152 bytes, not the 192 of the buffer.
    metal->getBytes(held.data(), kWidth * 4, mtl::MTLRegionMake2D(0, 0, kWidth, kHeight), 0);
    EXPECT_EQ(held, bgra);

    // Written on the device side, seen at the next lock.
    std::string flat(bgra.size(), '\x40');
    // Every byte is the same, which differs from the card but says nothing about channel order;
    // the comparisons with the card cover that.
    metal->replaceRegion(mtl::MTLRegionMake2D(0, 0, kWidth, kHeight), 0, flat.data(), kWidth * 4);
    EXPECT_EQ(ReadRows(buffer), flat);
    // And back: the CPU's write reaches the texture at the unlock.
    WriteRows(buffer, bgra);
    metal->getBytes(held.data(), kWidth * 4, mtl::MTLRegionMake2D(0, 0, kWidth, kHeight), 0);
    EXPECT_EQ(held, bgra);

    // The Metal texture outlives its CoreVideo texture until the flush.
    mtl::Retain(metal);
    CFRelease(texture);
    // One reference is the test's, the other is still held on the cache's side although the
    // CoreVideo texture is gone. The flush drops that one, leaving 1, and the test's own release
    // ends the texture.
    EXPECT_EQ(metal->retainCount(), 2u);
    CVMetalTextureCacheFlush(cache, 0);
    EXPECT_EQ(metal->retainCount(), 1u);
    EXPECT_EQ(CVMetalTextureCacheGetFlushCount(cache), 1);
    mtl::Release(metal);
    CFRelease(buffer);
    EXPECT_EQ(CFLiveObjectCount(), live);
}

TEST_F(MetalCacheTest, RefusesWhatItCannotShare)
{
    // As with GL, the third buffer has the right flag but no surface.
    CVPixelBufferRef metal = NewBuffer(false, true), glesOnly = NewBuffer(true, false), plain = NewBuffer(false, true, false);
    // Each row changes one thing against the call that succeeds above. The height of 21 would fit
    // inside the buffer and is refused all the same: the size has to match exactly.
    struct Case
    {
        const char* what;
        CVPixelBufferRef buffer;
        mtl::MTLPixelFormat format;
        size_t height;
        CVReturn expected;
    } cases[] = {
        {"no surface", plain, mtl::MTLPixelFormatBGRA8Unorm, kHeight, kCVReturnPixelBufferNotMetalCompatible},
        {"GL ES only", glesOnly, mtl::MTLPixelFormatBGRA8Unorm, kHeight, kCVReturnPixelBufferNotMetalCompatible},
        {"RGBA view", metal, mtl::MTLPixelFormatRGBA8Unorm, kHeight, kCVReturnInvalidPixelFormat},
        {"other height", metal, mtl::MTLPixelFormatBGRA8Unorm, kHeight - 1, kCVReturnInvalidSize},
    };
    for (const Case& c : cases)
    {
        CVMetalTextureRef texture = reinterpret_cast<CVMetalTextureRef>(1);
        EXPECT_EQ(CVMetalTextureCacheCreateTextureFromImage(nullptr, cache, c.buffer, c.format, kWidth, c.height, 0,
                      &texture), c.expected) << c.what;
        EXPECT_EQ(texture, nullptr);
    }
    CVMetalTextureCacheRef none = nullptr;
    // Without a device there is no cache, just as there is none without a context on the GL side.
    EXPECT_EQ(CVMetalTextureCacheCreate(nullptr, nullptr, &none), kCVReturnInvalidArgument);
    CFRelease(metal);
    CFRelease(glesOnly);
    CFRelease(plain);
    EXPECT_EQ(CFLiveObjectCount(), live);
}
} // namespace
