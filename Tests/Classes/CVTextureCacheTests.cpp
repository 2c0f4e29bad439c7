// The shell's CoreVideo texture cache and sample-to-texture state on both
// APIs: Metal on the stand-in device (lavapipe), OpenGL ES with the main
// display's context and the GL device as the player makes them (llvmpipe).
// Frames are ffmpeg's test card, written by ffmpeg as BGRA for the buffer
// and as RGBA for what GL must read back.

#include "Classes/CVTextureCache.h"

#include "Classes/ShellContextGLES.h"
#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/RenderSurfaces.h"
#include "Classes/UI/RenderingSurfaceGLES.h"
#include "Classes/UI/VorlaView.h"
#include "Classes/VorlaAppController.h"
#include "Classes/VorlaForwarding.h"
#include "Platform/CoreVideo/CVMetalTextureCache.h"
#include "Platform/CoreVideo/CVOpenGLESTextureCache.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/Foundation/AssertionHandler.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Tests/Support/RunCommand.h"

#include "Tests/Classes/ShellGLESDevice.h"
#include "Tests/Classes/ShellMetalDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace corevideo;

namespace
{
// At four bytes per pixel a row is 256 bytes and a full frame 9216, the size the raw frames below
// must have.
constexpr size_t kWidth = 64, kHeight = 36;

// A reference to the list kept by the device helper, so clearing it here also clears what the
// helper has recorded.
std::vector<std::string>& s_Assertions = ShellMetalDevice::Assertions();

// Returns one raw frame with no header or row padding. The generated picture is the same for each
// call, so a test can ask for it again to compare with what it read back.
std::string TestCard(const char* pixelFormat)
{
    return RunCommand("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=" + std::to_string(kWidth) + "x" +
                      std::to_string(kHeight) + " -frames:v 1 -pix_fmt " + pixelFormat + " -f rawvideo -");
}

// A sample as a reader hands it out: its buffer filled, the caller's
// reference to the buffer dropped unless asked for.
CMSampleBufferRef NewSample(CVPixelBufferRef buffer, const std::string& bgra = std::string())
{
    // Without pixels the buffer is left as it was created, which is enough for tests that look
    // only at references and textures.
    if (!bgra.empty())
    {
        EXPECT_EQ(CVPixelBufferLockBaseAddress(buffer, 0), 0);
        uint8_t* base = static_cast<uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
        // Copied row by row because the buffer's rows may be longer than the 256 bytes of a frame
        // row; one single copy would then shear the picture.
        for (size_t y = 0; y < kHeight; ++y)
            std::memcpy(base + y * CVPixelBufferGetBytesPerRow(buffer), bgra.data() + y * kWidth * 4, kWidth * 4);
        EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, 0), 0);
    }
    CMSampleBufferRef sample = nullptr;
    // The sample holds its own reference to the buffer. The caller's reference stays too, so the
    // tests release both the sample and the buffer.
    EXPECT_EQ(CMSampleBufferCreateForImageBuffer(nullptr, buffer, CMTimeMake(1, 30), &sample), 0);
    return sample;
}

// A buffer no cache takes: not surface-backed.
CVPixelBufferRef NewPlainBuffer()
{
    // Passing no attributes is what leaves the buffer without a surface. The caller owns the
    // result and releases it.
    CVPixelBufferRef buffer = nullptr;
    EXPECT_EQ(CVPixelBufferCreate(nullptr, kWidth, kHeight, kCVPixelFormatType_32BGRA, nullptr, &buffer), 0);
    return buffer;
}

// Runs the sampling on the Metal device and records the count of live Core Foundation objects,
// against which the tests check that their references have balanced.
class SamplingMetalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_Metal.Create());
        device = m_Metal.device;
        // Taken after the device is made, so objects belonging to the setup do not count as leaks
        // when a test compares at its end.
        live = CFLiveObjectCount();
    }
    void TearDown() override
    {
        m_Metal.Destroy();
    }
    // The sampling keeps its cache as an untyped pointer, so the cast holds only while Metal is
    // the API that made it.
    int Flushes(const CMVideoSampling& sampling)
    {
        return CVMetalTextureCacheGetFlushCount(static_cast<CVMetalTextureCacheRef>(sampling.cvTextureCache));
    }

    // Declared first and so destroyed last, after the device helper, which keeps autoreleased
    // objects valid until the other members are gone.
    mtl::MTLAutoreleasePool pool;
    mtl::MTLDevice* device = nullptr;
    int64_t live = 0;
    ShellMetalDevice m_Metal;
};

TEST_F(SamplingMetalTest, FirstSampleReleasesNothingAndDoesNotFlushEachLaterOneReplacesBoth)
{
    CMVideoSampling sampling;
    CMVideoSampling_Initialize(&sampling);
    ASSERT_NE(sampling.cvTextureCache, nullptr);
    EXPECT_EQ(sampling.cvTextureCacheTexture, nullptr);
    EXPECT_EQ(sampling.cvImageBuffer, nullptr);

    CVPixelBufferRef first = CreatePixelBufferForCVTextureCache(kWidth, kHeight);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(CVPixelBufferIsSurfaceBacked(first));
    EXPECT_TRUE(CVPixelBufferIsMetalCompatible(first));
    EXPECT_FALSE(CVPixelBufferIsOpenGLESCompatible(first));
    CMSampleBufferRef firstSample = NewSample(first, TestCard("bgra"));
    size_t width = 0, height = 0;
    // On Metal the returned number is the texture object's address, which is why it can be cast
    // back below.
    const uintptr_t texture = CMVideoSampling_SampleBuffer(&sampling, firstSample, &width, &height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    // There was no earlier texture to let go of, so the first sample has no reason to flush the
    // cache.
    EXPECT_EQ(Flushes(sampling), 0);
    EXPECT_EQ(sampling.cvImageBuffer, first);
    // The test's, the sample's, the sampling's and its texture's references.
    EXPECT_EQ(CFGetRetainCount(first), 4);
    mtl::MTLTexture* metal = reinterpret_cast<mtl::MTLTexture*>(texture);
    ASSERT_NE(metal, nullptr);
    EXPECT_EQ(metal, CVMetalTextureGetTexture(static_cast<CVMetalTextureRef>(sampling.cvTextureCacheTexture)));
    EXPECT_EQ(metal->pixelFormat(), mtl::MTLPixelFormatBGRA8Unorm);
    EXPECT_EQ(CMVideoSampling_LastSampledTexture(&sampling), texture);
    EXPECT_FALSE(IsCVTextureFlipped(sampling.cvTextureCacheTexture));
    std::string held(kWidth * kHeight * 4, '\0');
    metal->getBytes(held.data(), kWidth * 4, mtl::MTLRegionMake2D(0, 0, kWidth, kHeight), 0);
    // The bytes come back in BGRA order, as they were written, so the same test card serves as the
    // reference.
    EXPECT_EQ(held, TestCard("bgra"));

    // The extra reference keeps the first texture alive past its replacement. Its count can then
    // be read without touching a freed object, and its address cannot be given to the second
    // texture, so comparing the two is meaningful.
    mtl::Retain(metal);
    CVPixelBufferRef second = CreatePixelBufferForCVTextureCache(kWidth, kHeight);
    CMSampleBufferRef secondSample = NewSample(second);
    const uintptr_t next = CMVideoSampling_SampleBuffer(&sampling, secondSample, &width, &height);
    EXPECT_NE(next, 0u);
    EXPECT_NE(next, texture);
    EXPECT_EQ(Flushes(sampling), 1);
    // Down from four: the sampling and its texture have let go, which leaves the test's own
    // reference and that of the first sample.
    EXPECT_EQ(CFGetRetainCount(first), 2) << "the sampling and its texture let go of the first buffer";
    // Only the reference taken above is left. Without the flush the cache could still be holding
    // the old texture.
    EXPECT_EQ(metal->retainCount(), 1u) << "the flush let go of the first texture";
    EXPECT_EQ(CMVideoSampling_LastSampledTexture(&sampling), next);
    mtl::Release(metal);

    CMVideoSampling_Uninitialize(&sampling);
    EXPECT_EQ(sampling.cvTextureCache, nullptr);
    EXPECT_EQ(sampling.cvTextureCacheTexture, nullptr);
    EXPECT_EQ(sampling.cvImageBuffer, nullptr);
    // The test owns these four objects itself; uninitializing the sampling gives up only the
    // sampling's references.
    for (const void* object : {static_cast<const void*>(firstSample), static_cast<const void*>(first),
             static_cast<const void*>(secondSample), static_cast<const void*>(second)})
        CFRelease(object);
    EXPECT_EQ(CFLiveObjectCount(), live);
}

TEST_F(SamplingMetalTest, FailedTextureKeepsTheImageBufferAndAnswersZero)
{
    CMVideoSampling sampling;
    CMVideoSampling_Initialize(&sampling);
    CVPixelBufferRef plain = NewPlainBuffer();
    CMSampleBufferRef sample = NewSample(plain);
    size_t width = 0, height = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(CMVideoSampling_SampleBuffer(&sampling, sample, &width, &height), 0u);
    // The text names the OpenGL ES call although Metal is in use, and it ends without a line
    // break, so the comparison is exact.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6684");
    EXPECT_EQ(sampling.cvImageBuffer, plain);
    EXPECT_EQ(sampling.cvTextureCacheTexture, nullptr);
    // The size is reported even though no texture was made, so a caller has to test the returned
    // value and not the width or height.
    EXPECT_EQ(width, kWidth);
    // The test's, the sample's and the sampling's references. There is no fourth one, because no
    // texture was made to hold the buffer.
    EXPECT_EQ(CFGetRetainCount(plain), 3);
    EXPECT_EQ(CMVideoSampling_LastSampledTexture(&sampling), 0u);

    // The next sample releases the kept buffer; with no texture before it
    // there is nothing to flush.
    CVPixelBufferRef good = CreatePixelBufferForCVTextureCache(kWidth, kHeight);
    CMSampleBufferRef goodSample = NewSample(good);
    EXPECT_NE(CMVideoSampling_SampleBuffer(&sampling, goodSample, &width, &height), 0u);
    EXPECT_EQ(CFGetRetainCount(plain), 2);
    // The flush depends on a texture being replaced, not on a buffer being replaced: the plain
    // buffer was released here without one.
    EXPECT_EQ(Flushes(sampling), 0);

    CMVideoSampling_Uninitialize(&sampling);
    for (const void* object : {static_cast<const void*>(sample), static_cast<const void*>(plain),
             static_cast<const void*>(goodSample), static_cast<const void*>(good)})
        CFRelease(object);
    EXPECT_EQ(CFLiveObjectCount(), live);
}

TEST_F(SamplingMetalTest, ZeroedSamplingUninitializesAsANoOpAndAMissingCacheGivesNoTextures)
{
    CMVideoSampling zeroed = {};
    // A sampling that was never initialized, only zeroed, can be cleaned up: its null members are
    // skipped and the count of live objects does not move.
    CMVideoSampling_Uninitialize(&zeroed);
    EXPECT_EQ(zeroed.cvTextureCache, nullptr);
    EXPECT_EQ(zeroed.cvTextureCacheTexture, nullptr);
    EXPECT_EQ(zeroed.cvImageBuffer, nullptr);
    EXPECT_EQ(CFLiveObjectCount(), live);

    // Without a device the cache cannot be made: the status, the same text
    // for both APIs, and a sampling that yields texture 0.
    _MetalDevice = nullptr;
    CMVideoSampling sampling;
    testing::internal::CaptureStdout();
    CMVideoSampling_Initialize(&sampling);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error at CVOpenGLESTextureCacheCreate: -6661");
    EXPECT_EQ(sampling.cvTextureCache, nullptr);
    CVPixelBufferRef buffer = CreatePixelBufferForCVTextureCache(kWidth, kHeight);
    CMSampleBufferRef sample = NewSample(buffer);
    size_t width = 0, height = 0;
    testing::internal::CaptureStdout();
    // Sampling goes on without a cache. The buffer is still taken and the texture creation reports
    // its own error, so the failure shows up as texture 0 and not as a crash.
    EXPECT_EQ(CMVideoSampling_SampleBuffer(&sampling, sample, &width, &height), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661");
    // The cache is null but the image buffer from the failed sample is still held, so this call is
    // needed for the live count to balance.
    CMVideoSampling_Uninitialize(&sampling);
    CFRelease(sample);
    CFRelease(buffer);
    EXPECT_EQ(CFLiveObjectCount(), live);
}

TEST_F(SamplingMetalTest, TypedGettersFailTheirCheckUnderTheOtherAPI)
{
    void* cache = CreateCVTextureCache();
    CVPixelBufferRef buffer = nullptr;
    // Gives back two owned objects, the texture and, through the last argument, the pixel buffer
    // behind it; both are released at the end.
    void* texture = CreateReadableRTFromCVTextureCache(cache, kWidth, kHeight, &buffer);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(CVPixelBufferIsMetalCompatible(buffer));
    EXPECT_EQ(GetMetalTextureFromCVTextureCache(texture)->width(), kWidth);
    EXPECT_TRUE(s_Assertions.empty());

    // One getter call under one selected API, with the text of the condition that must be reported
    // as failed.
    struct Case
    {
        int api;
        bool askGL;
        const char* check;
    } cases[] = {
        {apiMetal, true, "VorlaSelectedRenderingAPI() != apiMetal"},
        {apiOpenGLES3, false, "VorlaSelectedRenderingAPI() == apiMetal"},
        {apiOpenGLES2, false, "VorlaSelectedRenderingAPI() == apiMetal"},
    };
    for (const Case& c : cases)
    {
        // Failures pile up in the shared list, so it is emptied for each case; the check below can
        // then ask for exactly one entry.
        s_Assertions.clear();
        // Only the selection changes; the texture stays a Metal one. The getters judge by the
        // selected API, report the failed check and answer 0 or null.
        _renderingAPI = c.api;
        if (c.askGL)
            EXPECT_EQ(GetGLTextureFromCVTextureCache(texture), 0u);
        else
            EXPECT_EQ(GetMetalTextureFromCVTextureCache(texture), nullptr);
        EXPECT_EQ(s_Assertions, std::vector<std::string>{c.check}) << c.api;
    }
    // Put back before the releases and the teardown, so that they run under the API the objects
    // were made with.
    _renderingAPI = apiMetal;
    CFRelease(texture);
    CFRelease(buffer);
    CFRelease(cache);
    EXPECT_EQ(CFLiveObjectCount(), live);
}

// The main display's context and the GL device, made as the player makes
// them.
class SamplingGLESTest : public ::testing::Test
{
protected:
    // The context and the device must exist before the live count is taken, for the same reason as
    // in the Metal fixture.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_Shell.Create());
        m_Device = m_Shell.Device();
        live = CFLiveObjectCount();
    }
    void TearDown() override
    {
        m_Shell.Destroy();
    }

    ApiGLES& GL() { return *gGL; }
    // Querying a parameter needs the texture bound, so the earlier binding is saved and put back;
    // the tests check that sampling itself leaves the binding alone.
    GLint Parameter(GLuint texture, GLenum what)
    {
        GLint previous = 0, value = 0;
        GL().glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        GL().glBindTexture(GL_TEXTURE_2D, texture);
        GL().glGetTexParameteriv(GL_TEXTURE_2D, what, &value);
        GL().glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        return value;
    }
    // GL's own read of a texture, RGBA rows from t = 0; or a clear of it.
    std::string ReadOrClear(GLuint texture, bool clear)
    {
        GLuint framebuffer = 0;
        GL().glGenFramebuffers(1, &framebuffer);
        // Both targets are bound because the clear writes to the draw framebuffer and the read
        // takes from the read framebuffer. They go back to 0 before the framebuffer is deleted.
        VorlaBindFramebuffer(0, framebuffer);
        VorlaBindFramebuffer(1, framebuffer);
        GL().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        std::string rgba(kWidth * kHeight * 4, '\0');
        if (clear)
        {
            GL().glViewport(0, 0, kWidth, kHeight);
            // Channels with exact byte values: 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153, or
            // 0x33, 0x66 and 0x99. Rounding therefore cannot blur the comparison in the pixel
            // buffer.
            GL().glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
            GL().glClear(GL_COLOR_BUFFER_BIT);
        }
        else
            GL().glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        VorlaBindFramebuffer(0, 0);
        VorlaBindFramebuffer(1, 0);
        GL().glDeleteFramebuffers(1, &framebuffer);
        return rgba;
    }

    ShellGLESDevice m_Shell;
    GfxDevice* m_Device = nullptr;
    int64_t live = 0;
};

TEST_F(SamplingGLESTest, SampleIsAFlippedLinearClampedTextureOfTheFrameAndTheBindingStays)
{
    const std::string bgra = TestCard("bgra"), rgba = TestCard("rgba");
    // Stops here when ffmpeg gave no full frame of 9216 bytes, since the copy into the buffer
    // would read past a shorter string.
    ASSERT_EQ(bgra.size(), kWidth * kHeight * 4) << "ffmpeg is required";
    CMVideoSampling sampling;
    CMVideoSampling_Initialize(&sampling);
    ASSERT_NE(sampling.cvTextureCache, nullptr);

    GLuint other = 0;
    GL().glGenTextures(1, &other);
    // A bystander texture bound before sampling. Finding it still bound afterwards shows that the
    // sampling put the binding back after setting the new texture's parameters.
    GL().glBindTexture(GL_TEXTURE_2D, other);
    CVPixelBufferRef buffer = CreatePixelBufferForCVTextureCache(kWidth, kHeight);
    EXPECT_TRUE(CVPixelBufferIsOpenGLESCompatible(buffer));
    EXPECT_FALSE(CVPixelBufferIsMetalCompatible(buffer));
    CMSampleBufferRef sample = NewSample(buffer, bgra);
    size_t width = 0, height = 0;
    const uintptr_t texture = CMVideoSampling_SampleBuffer(&sampling, sample, &width, &height);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(texture, CVOpenGLESTextureGetName(static_cast<CVOpenGLESTextureRef>(sampling.cvTextureCacheTexture)));
    // The sampling must leave the main screen's context current, because the GL calls that follow
    // act on whichever context is current.
    EXPECT_EQ(eagl::EAGLContext::GetCurrentContext(), VorlaGetMainScreenContextGLES());
    GLint bound = 0;
    GL().glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), other);
    const GLuint name = static_cast<GLuint>(texture);
    // The texture has no mipmaps and its height of 36 is not a power of two. GL's default
    // minifying filter needs mipmaps, and OpenGL ES 2 also needs clamping at such sizes, so
    // without these settings it would sample as incomplete.
    EXPECT_EQ(Parameter(name, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(Parameter(name, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(Parameter(name, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(Parameter(name, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_TRUE(IsCVTextureFlipped(sampling.cvTextureCacheTexture));
    // The buffer was filled as BGRA and is read as RGBA, so equality shows that the channels
    // arrive in the right places. It also shows the picture's first row at t = 0, which is what
    // the flipped answer above reports.
    EXPECT_EQ(ReadOrClear(name, false), rgba);

    // The next frame's texture replaces it; the flush deletes its name.
    CVPixelBufferRef nextBuffer = CreatePixelBufferForCVTextureCache(kWidth, kHeight);
    CMSampleBufferRef nextSample = NewSample(nextBuffer);
    EXPECT_NE(CMVideoSampling_SampleBuffer(&sampling, nextSample, &width, &height), 0u);
    // Unlike the Metal test, which counts references, this one can ask GL directly whether the old
    // name still exists.
    EXPECT_FALSE(GL().glIsTexture(name));

    CMVideoSampling_Uninitialize(&sampling);
    GL().glDeleteTextures(1, &other);
    for (const void* object : {static_cast<const void*>(sample), static_cast<const void*>(buffer),
             static_cast<const void*>(nextSample), static_cast<const void*>(nextBuffer)})
        CFRelease(object);
    EXPECT_EQ(CFLiveObjectCount(), live);
}

TEST_F(SamplingGLESTest, FailedTextureKeepsTheImageBufferAnswersZeroAndLeavesTheBinding)
{
    CMVideoSampling sampling;
    CMVideoSampling_Initialize(&sampling);
    ASSERT_NE(sampling.cvTextureCache, nullptr);
    GLuint other = 0;
    GL().glGenTextures(1, &other);
    GL().glBindTexture(GL_TEXTURE_2D, other);

    // Buffers the GL ES cache cannot share: not surface-backed, or made for
    // Metal only.
    CVPixelBufferAttributes metalOnly;
    // Surface-backed like a usable buffer but without OpenGL ES compatibility, so it separates
    // that condition from the missing surface of the plain buffer.
    metalOnly.metalCompatibility = true;
    metalOnly.ioSurfaceProperties = true;
    CVPixelBufferRef metalBuffer = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(nullptr, kWidth, kHeight, kCVPixelFormatType_32BGRA, &metalOnly, &metalBuffer), 0);
    const CVPixelBufferRef buffers[] = {NewPlainBuffer(), metalBuffer};
    std::vector<CMSampleBufferRef> samples;
    // One sampling takes both buffers in turn, so the second pass also exercises the release of a
    // buffer kept from a failed sample.
    for (CVPixelBufferRef buffer : buffers)
    {
        samples.push_back(NewSample(buffer));
        size_t width = 0, height = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(CMVideoSampling_SampleBuffer(&sampling, samples.back(), &width, &height), 0u);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6683");
        EXPECT_EQ(sampling.cvImageBuffer, buffer);
        EXPECT_EQ(sampling.cvTextureCacheTexture, nullptr);
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        EXPECT_EQ(CMVideoSampling_LastSampledTexture(&sampling), 0u);
        GLint bound = 0;
        GL().glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        // The failure path must leave the binding alone just as the successful one does.
        EXPECT_EQ(static_cast<GLuint>(bound), other);
    }
    // The second sample let go of the first buffer; no texture, no flush.
    EXPECT_EQ(CFGetRetainCount(buffers[0]), 2);
    EXPECT_EQ(CVOpenGLESTextureCacheGetFlushCount(static_cast<CVOpenGLESTextureCacheRef>(sampling.cvTextureCache)), 0);

    CMVideoSampling_Uninitialize(&sampling);
    GL().glDeleteTextures(1, &other);
    for (size_t i = 0; i < 2; ++i)
    {
        CFRelease(samples[i]);
        CFRelease(buffers[i]);
    }
    EXPECT_EQ(CFLiveObjectCount(), live);
}

TEST_F(SamplingGLESTest, ReadableRenderTargetShowsWhatGLDrewInItsPixelBuffer)
{
    void* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    CVPixelBufferRef buffer = nullptr;
    void* texture = CreateReadableRTFromCVTextureCache(cache, kWidth, kHeight, &buffer);
    ASSERT_NE(texture, nullptr);
    // The getter without an API in its name must choose the GL one here, since OpenGL ES is
    // selected.
    EXPECT_EQ(GetTextureFromCVTextureCache(texture), GetGLTextureFromCVTextureCache(texture));
    // The clear is GL's drawing into the target. The returned string stays zeroed in this mode and
    // is ignored.
    ReadOrClear(GetGLTextureFromCVTextureCache(texture), true);

    ASSERT_EQ(CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), 0);
    const uint8_t* base = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
    // Each pixel must hold the clear colour in BGRA order: 0x99 for blue, 0x66 for green, 0x33 for
    // red and 0xff for alpha. The buffer's own row length is used to step, as rows may be padded.
    for (size_t y = 0; y < kHeight; ++y)
        for (size_t x = 0; x < kWidth; ++x)
            ASSERT_EQ(std::memcmp(base + y * CVPixelBufferGetBytesPerRow(buffer) + x * 4, "\x99\x66\x33\xff", 4), 0)
                << x << ", " << y;
    EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), 0);

    CFRelease(texture);
    CFRelease(buffer);
    // Flushed after the texture is released and before the cache is, so the cache can drop what it
    // still holds for a texture no longer in use.
    FlushCVTextureCache(cache);
    CFRelease(cache);
    EXPECT_EQ(CFLiveObjectCount(), live);
}
} // namespace
