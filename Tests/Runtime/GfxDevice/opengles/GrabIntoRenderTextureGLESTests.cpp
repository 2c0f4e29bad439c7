// Grabs of the current render target into render textures and read-back of
// render targets through the device's framebuffer, on llvmpipe. Which GL
// path a grab took is counted on the wrapper's entry points.

#include "Tests/Runtime/GfxDevice/opengles/GLESDeviceTextureTest.h"

#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/Color.h"

namespace
{
// The replacement entry points are captureless lambdas held in plain function pointers, so they
// can't reach the fixture. The counts and the saved originals therefore live at namespace scope.
int s_Copies;
int s_Draws;
int s_Reads;
GLenum s_ReadType;
decltype(ApiGLES::glCopyTexSubImage2D) s_RealCopy;
decltype(ApiGLES::glDrawElements) s_RealDraw;
decltype(ApiGLES::glReadPixels) s_RealRead;

// A test makes surfaces with MakeColor, fills one with DrawInto, grabs from it and looks at the
// destination with Texels. The counters then tell which GL path was taken, which the texels alone
// could not.
class GrabIntoRenderTextureGLESTest : public GLESDeviceTextureTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTextureTest::SetUp();
        // The base fixture can end up without a device. Nothing is hooked then, and TearDown makes
        // the same check before it puts anything back.
        if (m_Device == nullptr)
            return;
        ApiGLES& api = Api();
        // The counters outlive a test, so they start from zero here. Within one test they add up
        // over successive grabs.
        s_Copies = s_Draws = s_Reads = 0;
        s_ReadType = 0;
        s_RealCopy = api.glCopyTexSubImage2D;
        s_RealDraw = api.glDrawElements;
        s_RealRead = api.glReadPixels;
        // Each replacement counts and then calls the real function with the same arguments, so the
        // grab still does its work and its texels can be checked.
        api.glCopyTexSubImage2D = [](GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,
                                     GLsizei height) {
            ++s_Copies;
            s_RealCopy(target, level, xoffset, yoffset, x, y, width, height);
        };
        api.glDrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
            ++s_Draws;
            s_RealDraw(mode, count, type, indices);
        };
        api.glReadPixels = [](GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
            // Only the type of the latest read is kept, so a test has to look at it before the
            // next read-back.
            s_ReadType = type;
            ++s_Reads;
            s_RealRead(x, y, width, height, format, type, pixels);
        };
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The surfaces go back to the device before the base TearDown runs, as they need it
            // for their destruction.
            for (RenderSurfaceBase*& surface : m_Surfaces)
            {
                RenderSurfaceHandle handle(surface);
                m_Device->DestroyRenderSurface(handle);
            }
            Api().glCopyTexSubImage2D = s_RealCopy;
            Api().glDrawElements = s_RealDraw;
            Api().glReadPixels = s_RealRead;
        }
        GLESDeviceTextureTest::TearDown();
    }

    GfxFramebufferGLES& Framebuffer() { return *m_Device->GetContext()->GetFramebuffer(); }

    // A render texture (with a texture id) or a renderbuffer (without).
    RenderSurfaceGLES* MakeColor(bool texture, int samples, RenderTextureFormat format = kRTFormatARGB32)
    {
        const TextureID id = texture ? m_Device->CreateTextureID() : TextureID();
        // Every surface made here is 8 by 8, hence the 8s and 64s in the tests, and is recorded so
        // that TearDown destroys it.
        m_Surfaces.push_back(m_Device->CreateRenderColorSurface(id, 8, 8, samples, 1, kTexDim2D, format, 0).object);
        return static_cast<RenderSurfaceGLES*>(m_Surfaces.back());
    }

    // Leaves the surface active as the render target. A grab takes no colour source as an argument
    // but reads the current target, so the last DrawInto decides what the next grab copies.
    void DrawInto(RenderSurfaceGLES* surface, const ColorRGBAf& color)
    {
        GfxRenderTargetSetup setup;
        gles::FillRenderTargetSetup(setup, surface, nullptr);
        Framebuffer().Activate(setup);
        m_Device->Clear(kGfxClearColor, color, 1.0f, 0);
    }

    std::vector<uint8_t> Texels(const RenderSurfaceGLES* surface)
    {
        const GLESTexture* record = gles::QueryTexture(surface->textureID);
        EXPECT_NE(record, nullptr);
        // Both framebuffer bindings are saved around the read and put back, so that looking at
        // texels doesn't change the target a following grab reads from.
        const gl::Handle draw = Api().GetFramebufferBinding(gl::kDrawFramebuffer);
        const gl::Handle read = Api().GetFramebufferBinding(gl::kReadFramebuffer);
        std::vector<uint8_t> texels = ReadRGBA8(record->texture, GL_TEXTURE_2D, 0, 0, 8, 8);
        Api().BindFramebuffer(gl::kDrawFramebuffer, draw);
        Api().BindFramebuffer(gl::kReadFramebuffer, read);
        return texels;
    }

    // Compares texels exactly, in rows of eight. The width and rows arguments narrow the check to
    // a rectangle at the first texel: with 4 and 4 the last one compared is 3 * 8 + 3 = 27, at
    // byte 108. The count stops it early in texel order.
    static bool AllAre(const std::vector<uint8_t>& texels, int count, const uint8_t rgba[4], int width = 8, int rows = 8)
    {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width && y * 8 + x < count; ++x)
                if (!std::equal(rgba, rgba + 4, &texels[(y * 8 + x) * 4]))
                    return false;
        return true;
    }

    std::vector<RenderSurfaceBase*> m_Surfaces;
};

// Channels of 0 and 1 have exact 8-bit values, so AllAre needs no tolerance.
const uint8_t kRed[4] = { 255, 0, 0, 255 };
const uint8_t kGreen[4] = { 0, 255, 0, 255 };
const uint8_t kBlue[4] = { 0, 0, 255, 255 };

TEST_F(GrabIntoRenderTextureGLESTest, ARenderbufferIsCopiedAndATextureIsDrawn)
{
    RenderSurfaceGLES* destination = MakeColor(true, 1);
    RenderSurfaceGLES* buffer = MakeColor(false, 1);
    DrawInto(buffer, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    m_Device->GrabIntoRenderTexture(RenderSurfaceHandle(destination), RenderSurfaceHandle(), 0, 0, 8, 8);
    EXPECT_EQ(s_Copies, 1);
    EXPECT_EQ(s_Draws, 0);
    EXPECT_TRUE(AllAre(Texels(destination), 64, kRed));

    // A texture source goes through the framebuffer's blit quad.
    RenderSurfaceGLES* texture = MakeColor(true, 1);
    DrawInto(texture, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    Api().SetCullMode(0); // what the device's raster state sends once it reaches GL
    // The offset of 2, 2 applies to the source only. The 4 by 4 texels land at the destination's
    // origin, where green has to replace the red of the first grab.
    m_Device->GrabIntoRenderTexture(RenderSurfaceHandle(destination), RenderSurfaceHandle(), 2, 2, 4, 4);
    EXPECT_EQ(s_Copies, 1);
    EXPECT_EQ(s_Draws, 1);
    EXPECT_TRUE(AllAre(Texels(destination), 64, kGreen, 4, 4));
    EXPECT_EQ(Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Without a destination, or into the back buffer, nothing happens.
    m_Device->GrabIntoRenderTexture(RenderSurfaceHandle(), RenderSurfaceHandle(), 0, 0, 8, 8);
    m_Device->GrabIntoRenderTexture(RenderSurfaceHandle(m_Device->GetBackBufferColorSurface()), RenderSurfaceHandle(), 0, 0, 8, 8);
    // The sum is still the one copy and one draw from the two grabs above.
    EXPECT_EQ(s_Copies + s_Draws, 2);
    // Makes the back buffer the target again, so TearDown doesn't destroy a surface that is still
    // being rendered to.
    Framebuffer().Activate(GfxFramebufferGLES::kBackBuffer, false);
}

TEST_F(GrabIntoRenderTextureGLESTest, MultisampledSourcesResolveWholeOrThroughATemporarySurface)
{
    RenderSurfaceGLES* destination = MakeColor(true, 1);
    RenderSurfaceGLES* msaa = MakeColor(false, 4);
    // With fewer samples than asked for, the grab could take another path and the counts below
    // would mean nothing, so the test stops here.
    ASSERT_EQ(msaa->samples, 4);
    DrawInto(msaa, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    m_Device->GrabIntoRenderTexture(RenderSurfaceHandle(destination), RenderSurfaceHandle(), 0, 0, 8, 8);
    EXPECT_EQ(s_Copies + s_Draws, 0) << "resolved straight into the destination";
    EXPECT_TRUE(AllAre(Texels(destination), 64, kBlue));

    // The destination is still blue from the whole grab. Red in the source makes the texels
    // written by the partial grab differ from those it must leave alone.
    DrawInto(msaa, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    m_Device->GrabIntoRenderTexture(RenderSurfaceHandle(destination), RenderSurfaceHandle(), 0, 0, 4, 4);
    EXPECT_EQ(Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> texels = Texels(destination);
    EXPECT_TRUE(AllAre(texels, 64, kRed, 4, 4));
    // The last texel, number 63 at byte 252, lies outside the 4 by 4 rectangle and keeps its blue.
    EXPECT_TRUE(std::equal(kBlue, kBlue + 4, &texels[(7 * 8 + 7) * 4])) << "outside the rectangle";
    Framebuffer().Activate(GfxFramebufferGLES::kBackBuffer, false);
}

TEST_F(GrabIntoRenderTextureGLESTest, HalfFloatTargetsReadBackAsFloatsOrConverted)
{
    RenderSurfaceGLES* half = MakeColor(true, 1, kRTFormatARGBHalf);
    ASSERT_EQ(half->format, kFormatRGBA16_SFloat);
    // These values are exact in half floats, so the read-back can be compared without a tolerance.
    // The 2.0 lies above what a normalized 8-bit channel can hold and would come back as 1.0 from
    // one.
    DrawInto(half, ColorRGBAf(0.25f, 2.0f, 0.5f, 1.0f));

    Image floats(8, 8, kTexFormatRGBAFloat);
    EXPECT_TRUE(m_Device->ReadbackImage(floats, 0, 0, 8, 8, 0, 0));
    EXPECT_EQ(s_ReadType, static_cast<GLenum>(GL_FLOAT));
    const float* f = reinterpret_cast<const float*>(floats.GetImageData());
    EXPECT_EQ(f[0], 0.25f);
    EXPECT_EQ(f[1], 2.0f) << "no 8-bit step";

    // Into 8 bits the float target is first resolved into an 8-bit surface
    // (one of the two is IEEE-754), which clamps as a conversion would.
    Image bytes(8, 8, kTexFormatRGBA32);
    EXPECT_TRUE(m_Device->ReadbackImage(bytes, 0, 0, 8, 8, 0, 0));
    // 0.25 * 255 is 63.75, which rounds to 64, while 2.0 is clamped to 1.0 and gives 255.
    EXPECT_EQ(bytes.GetImageData()[0], 64);
    EXPECT_EQ(bytes.GetImageData()[1], 255);

    // A grab between formats that neither copy nor blit goes through the CPU
    // and keeps the destination's storage.
    RenderSurfaceGLES* bytesTarget = MakeColor(false, 1);
    DrawInto(bytesTarget, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    m_Device->GrabIntoRenderTexture(RenderSurfaceHandle(half), RenderSurfaceHandle(), 0, 0, 8, 8);
    EXPECT_EQ(Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Framebuffer().Activate(GfxFramebufferGLES::kBackBuffer, false);
    const std::vector<float> texels = FetchTexels(gles::QueryTexture(half->textureID)->texture, 0, 8, 8);
    // Channels 1 and 3 of each texel are green and alpha. The old contents of 0.25, 2.0 and 0.5
    // differ from the expected values, so a grab that wrote nothing would fail here.
    for (int i = 0; i < 64 * 4; ++i)
        ASSERT_EQ(texels[i], i % 4 == 1 || i % 4 == 3 ? 1.0f : 0.0f) << i;
}
// The barrier bits in the order of the calls, since the test compares the sequence as well as the
// set.
std::vector<GLbitfield> s_Barriers;
decltype(ApiGLES::glMemoryBarrier) s_RealBarrier;

TEST_F(GrabIntoRenderTextureGLESTest, EachPathWaitsForShaderWritesIntoTheDestinationFirst)
{
    ComputeGLES* compute = GetComputeGLES();
    ASSERT_NE(compute, nullptr);
    s_RealBarrier = Api().glMemoryBarrier;
    Api().glMemoryBarrier = [](GLbitfield bits) {
        s_Barriers.push_back(bits);
        s_RealBarrier(bits);
    };
    // A fresh destination each: a write stays unseen by other kinds of access.
    struct Case
    {
        const char* path;
        RenderSurfaceGLES* source;
        RenderSurfaceGLES* destination;
        std::vector<GLbitfield> barriers;
    };
    // The barriers differ by how the destination is written: as a framebuffer attachment for the
    // resolve, as a texture update for the copy, and with a pixel buffer barrier on top for the
    // CPU read.
    const Case cases[] = {
        { "an MSAA resolve", MakeColor(false, 4), MakeColor(true, 1), { GL_FRAMEBUFFER_BARRIER_BIT } },
        { "a copy", MakeColor(false, 1), MakeColor(true, 1), { GL_TEXTURE_UPDATE_BARRIER_BIT } },
        // Unsigned bytes into an integer target: read through the CPU.
        { "a CPU read", MakeColor(false, 1), MakeColor(true, 1, kRTFormatARGBInt),
          { GL_TEXTURE_UPDATE_BARRIER_BIT, GL_PIXEL_BUFFER_BARRIER_BIT } },
    };
    for (const Case& c : cases)
    {
        DrawInto(c.source, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        s_Barriers.clear();
        // s_Reads runs on over the cases, so each one measures its own reads as a difference.
        const int reads = s_Reads;
        m_Device->GrabIntoRenderTexture(RenderSurfaceHandle(c.destination), RenderSurfaceHandle(), 0, 0, 8, 8);
        EXPECT_TRUE(s_Barriers.empty()) << c.path << ": no shader wrote the destination";
        // Giving the texture's record the compute side's current write time marks it as written by
        // a shader without dispatching one. The same grab, which needed no barrier before, now has
        // to wait.
        gles::QueryTexture(c.destination->textureID)->writeTime = compute->WriteTime();
        m_Device->GrabIntoRenderTexture(RenderSurfaceHandle(c.destination), RenderSurfaceHandle(), 0, 0, 8, 8);
        EXPECT_EQ(s_Barriers, c.barriers) << c.path;
        // The CPU read is the one case with two barriers. Its two grabs read once each, which
        // makes 2, and the other paths never call glReadPixels.
        EXPECT_EQ(s_Reads - reads, c.barriers.size() == 2 ? 2 : 0) << c.path;
    }
    // This hook is set by the test itself and not by SetUp, so it is taken out here and not in
    // TearDown.
    Api().glMemoryBarrier = s_RealBarrier;
    Framebuffer().Activate(GfxFramebufferGLES::kBackBuffer, false);
}

} // namespace
