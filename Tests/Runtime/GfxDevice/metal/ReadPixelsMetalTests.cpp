/*
 * Checks that pixels copied out of Metal render targets arrive with the right rows, channel order
 * and format, through images, screenshots and grabs into other textures. The first fixture drives
 * the metal:: functions directly on a MetalFrameState it fills by hand; the second runs the same
 * paths through a real GfxDeviceMetal that opens its own passes. Most of the first group upload a
 * computed byte pattern, read a rectangle back and compare its hex text with what numpy cuts from
 * the same pattern. Reads end the open pass and use up the command buffer, so the tests prepare a
 * new one before recording again. The back buffer surface, the graphics caps and the shell hooks
 * are global state shared between tests.
 */
#include "Runtime/GfxDevice/metal/ReadPixelsMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/FloatToHalfConverter.h"
#include "Tests/Runtime/GfxDevice/metal/MetalSurfaceTestKit.h"
#include "Tests/Support/LogCapture.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace mtl;

namespace
{
// Texel (x, y) of the test pattern, y counted from the top as Metal stores
// rows; the numpy references build the same pattern.
void PatternTexel(int x, int y, uint8_t* out)
{
    // The casts wrap modulo 256 just as the numpy version does: at (19, 99) the sum is 133 + 297 =
    // 430, stored as 174. The steps per column and per row differ between channels, so a flipped
    // row order, a shifted rectangle or swapped red and blue changes the bytes.
    out[0] = uint8_t(x * 7 + y * 3);
    out[1] = uint8_t(y * 5);
    out[2] = uint8_t(x * 11 + 1);
    out[3] = uint8_t(200 + (x + y * 2) % 50);
}
// Each test appends its own print line to this prefix. The array is indexed [row, column, channel]
// with row 0 at the top, so slices name rows first. A change to the formula here has to be made in
// PatternTexel too.
const char* kPatternPython = R"(
import numpy as np
def pattern(w, h):
    y, x = np.mgrid[0:h, 0:w]
    return np.stack([(x * 7 + y * 3) % 256, (y * 5) % 256, (x * 11 + 1) % 256, 200 + (x + y * 2) % 50], -1).astype(np.uint8)
)";

// Two lower-case digits per byte, high half first, which is the form Python's bytes.hex() prints,
// so both sides can be compared as plain strings.
std::string Hex(const uint8_t* bytes, size_t count)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i)
    {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Lines of the channel holding the text.
size_t LoggedLines(const LogCapture& log, const std::string& text, LogType channel = LogType_Log)
{
    // The comparison yields 0 or 1 per line, so a line that holds the text twice still counts
    // once.
    size_t n = 0;
    for (const LogCapture::Line& line : log.Lines())
        n += line.channel == channel && line.text.find(text) != std::string::npos;
    return n;
}

// Python's print ends its output with a newline that Hex does not produce; only line ends at the
// back are dropped.
std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Stands in for the device: it owns the frame state the metal:: functions work on and sets by hand
// the fields a device would keep. The inherited gfx is passed to the grabs and records the device
// copies they ask for in gfx.copies.
class ReadPixelsMetalTest : public MetalSurfaceTest
{
protected:
    void SetUp() override
    {
        MetalSurfaceTest::SetUp();
        // The runtime's start-up fills these; the CPU grab converts to halves.
        FloatToHalfConverter::InitializePrecomputeTables();
        // Device and queue come from the base fixture, so its SetUp has to run first, and both
        // must be in the frame before a command buffer is prepared from it.
        frame.device = device;
        frame.queue = queue;
        metal::PrepareCommandBuffer(frame);
    }
    void TearDown() override
    {
        // Metal requires an encoder to be ended before it is released, so this comes before the
        // command buffer goes. The back buffer surface is a global: it is released and reset here
        // so that the next test does not find this one's texture.
        metal::EndCurrentEncoder(frame);
        Release(frame.commandBuffer);
        frame.commandBuffer = nullptr;
        Release(metal::g_BackBufferColorSurface.texture);
        metal::g_BackBufferColorSurface = {};
        MetalSurfaceTest::TearDown();
    }

    // A colour surface whose texture holds the pattern.
    ColorRenderSurfaceMetal* PatternSurface(int width, int height, RenderTextureFormat format = kRTFormatARGB32)
    {
        // One sample and no creation flags, so the texture can be written by the CPU directly. The
        // caller gives the surface back with Free.
        ColorRenderSurfaceMetal* surface = NewColor(width, height, 1, 0);
        metal::CreateColorRenderSurface(device, surface, format);
        FillPattern(surface->texture);
        return surface;
    }
    // Writes the bytes as they are stored, whatever the format calls the channels: in a BGRA8
    // texture the pattern's first byte is blue. Rows are packed at four bytes per texel, so texel
    // (2, 1) of a 20 wide texture starts at byte (20 + 2) * 4 = 88, and only four-byte formats
    // fit.
    static void FillPattern(MTLTexture* texture)
    {
        const int w = int(texture->width()), h = int(texture->height());
        std::vector<uint8_t> texels(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                PatternTexel(x, y, &texels[(size_t(y) * w + x) * 4]);
        texture->replaceRegion(MTLRegionMake2D(0, 0, w, h), 0, texels.data(), uint64_t(w) * 4);
    }
    // The surface's pass is open, as the device has it before a grab.
    void OpenPass(RenderSurfaceMetal* surface)
    {
        frame.activeColor = surface;
        // The command buffer returns an autoreleased encoder, so the frame takes a reference of
        // its own. The load action keeps the texture's pattern; a clear would wipe what the test
        // is about to copy. frame.commandBuffer has to be a live, uncommitted buffer at this
        // point.
        frame.encoder = Retain(frame.commandBuffer->renderCommandEncoderWithDescriptor(
            metaltest::ColorPass(surface->texture, MTLLoadActionLoad)));
        frame.renderEncoderOpen = frame.encoder != nullptr;
        frame.renderTargetActive = true;
        frame.renderTargetStateValid = true;
    }

    MetalFrameState frame;
};

// Callers give y from the bottom while Metal stores the top row first, so a read of height h at y
// starts at stored row height - y - h: for y = 30 that is 100 - 30 - 10 = 60, the slice 60:70.
// With an inverted projection y is used as it is.
TEST_F(ReadPixelsMetalTest, RectanglesCountRowsFromTheBottomUnlessTheProjectionIsInverted)
{
    ColorRenderSurfaceMetal* surface = PatternSurface(20, 100);
    struct Case
    {
        bool inverted;
        int x, y;
        const char* rows;
    } cases[] = {
        {false, 0, 0, "90:100, 0:10"},
        {false, 5, 30, "60:70, 5:15"},
        {true, 0, 0, "0:10, 0:10"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rows);
        // The previous round's read left the command buffer null, as asserted below, so each round
        // prepares a new one. The state flag is raised again so that the read can be seen to clear
        // it.
        frame.invertProjection = c.inverted;
        metal::PrepareCommandBuffer(frame);
        frame.renderTargetStateValid = true;
        Image read;
        metal::ReadPixelsToImage(surface, c.x, c.y, 10, 10, frame, read);
        EXPECT_FALSE(frame.renderTargetStateValid);
        EXPECT_EQ(frame.commandBuffer, nullptr);
        // ARGB32 surfaces are BGRA8 textures; rows arrive as stored.
        ASSERT_EQ(read.GetFormat(), kTexFormatBGRA32);
        ASSERT_EQ(read.GetWidth(), 10);
        ASSERT_EQ(read.GetHeight(), 10);
        const std::string expected = Numpy(std::string(kPatternPython) +
            "print(pattern(20, 100)[" + c.rows + "].tobytes().hex())\n");
        // 400 bytes are the 10 by 10 rectangle at four bytes per pixel with no padding between
        // rows.
        EXPECT_EQ(Hex(read.GetImageData(), 400), Trim(expected));
    }
    Free(surface);
}

TEST_F(ReadPixelsMetalTest, MultisampledSurfacesReadTheirResolveTextureAndCubesTheSelectedFace)
{
    // Cleared and resolved by a pass; the multisampled storage itself
    // cannot be read by the CPU.
    ColorRenderSurfaceMetal* msaa = NewColor(8, 4, 4, 0);
    metal::CreateColorRenderSurface(device, msaa, kRTFormatARGB32);
    ASSERT_NE(msaa->resolveTexture, nullptr);
    MTLRenderPassDescriptor* pass = metaltest::ColorPass(msaa->texture, MTLLoadActionClear, {0.2, 0.4, 0.6, 1.0});
    MTLRenderPassColorAttachmentDescriptor* color = pass->colorAttachments()->objectAtIndexedSubscript(0);
    // With this store action the averaged samples are written to the resolve texture when the pass
    // ends; that texture is the one the read has to take.
    color->setStoreAction(MTLStoreActionMultisampleResolve);
    color->setResolveTexture(msaa->resolveTexture);
    // The pass is handed over still open. Its clear and resolve happen only once the encoder is
    // ended and the buffer has run, so the read has to do both before it looks at the pixels.
    frame.encoder = Retain(frame.commandBuffer->renderCommandEncoderWithDescriptor(pass));
    ASSERT_NE(frame.encoder, nullptr);
    Image read;
    metal::ReadPixelsToImage(msaa, 0, 0, 8, 4, frame, read);
    ASSERT_EQ(read.GetFormat(), kTexFormatBGRA32);
    // The clear colour in BGRA order: 0.6 * 255 = 153, 0.4 * 255 = 102, 0.2 * 255 = 51, and alpha
    // 255.
    const uint8_t cleared[4] = {153, 102, 51, 255};
    for (int i = 0; i < 8 * 4; ++i)
        ASSERT_EQ(memcmp(read.GetImageData() + i * 4, cleared, 4), 0) << "pixel " << i;
    Free(msaa);

    ColorRenderSurfaceMetal* cube = NewColor(4, 4, 1, 0);
    // The dimension is set before creation, since the texture is made from it and must have the
    // six faces written below.
    cube->dim = kTexDimCUBE;
    metal::CreateColorRenderSurface(device, cube, kRTFormatARGB32);
    ASSERT_NE(cube->texture, nullptr);
    for (uint64_t face = 0; face < 6; ++face)
    {
        // Each face is filled with its own value, 10 plus its index, so the bytes name the face
        // they came from: face 3 gives 13 in all 2 * 2 * 4 = 16 bytes.
        std::vector<uint8_t> texels(4 * 4 * 4, uint8_t(10 + face));
        cube->texture->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, face, texels.data(), 16, 0);
    }
    metal::PrepareCommandBuffer(frame);
    frame.activeCubemapFace = 3;
    metal::ReadPixelsToImage(cube, 1, 1, 2, 2, frame, read);
    EXPECT_EQ(std::vector<uint8_t>(read.GetImageData(), read.GetImageData() + 16), std::vector<uint8_t>(16, 13));
    frame.activeCubemapFace = -1;
    Free(cube);
}

TEST_F(ReadPixelsMetalTest, ScreenshotsArriveAsRGBABottomRowFirst)
{
    CAMetalLayer* layer = CAMetalLayer::New();
    layer->setDevice(device);
    // A layer's drawables are framebuffer-only by default, which rules out both writing the
    // pattern into them and copying from them.
    layer->setFramebufferOnly(false);
    layer->setDrawableSize(MTLSize{12, 8, 1});
    CAMetalDrawable* drawable = layer->nextDrawable();
    ASSERT_NE(drawable, nullptr);
    FillPattern(drawable->texture());
    // The shell's step runs first: it is what makes the back buffer current.
    static MTLTexture* s_Drawable;
    // A lambda without captures can still name a static local, which is how the hook reaches the
    // drawable.
    s_Drawable = drawable->texture();
    frame.prepareScreenshot = [] {
        // The extra reference is the one TearDown releases along with the global surface.
        metal::g_BackBufferColorSurface.texture = Retain(s_Drawable);
        metal::g_BackBufferColorSurface.width = 12;
        metal::g_BackBufferColorSurface.height = 8;
        metal::g_BackBufferColorSurface.colorSurface = true;
    };

    // Filled with a marker value, so a byte the capture leaves unwritten shows up in the
    // comparison.
    std::vector<uint8_t> rgba(6 * 4 * 4, 0xCD);
    // The rectangle starts at y = 1 from the bottom and is 4 high, which is stored rows 8 - 1 - 4
    // = 3 up to 7. The reference then swaps blue and red and reverses the rows, because the result
    // is RGBA with the bottom row first.
    EXPECT_TRUE(metal::CaptureScreenshot(frame, 2, 1, 6, 4, rgba.data()));
    // Unlike ReadPixelsToImage, a capture leaves a command buffer ready for further recording.
    EXPECT_NE(frame.commandBuffer, nullptr);
    // The drawable stores BGRA: the pattern's first channel is blue.
    const std::string expected = Numpy(std::string(kPatternPython) +
        "p = pattern(12, 8)[8 - 1 - 4:8 - 1, 2:8][..., [2, 1, 0, 3]][::-1]\n"
        "print(p.tobytes().hex())\n");
    EXPECT_EQ(Hex(rgba.data(), rgba.size()), Trim(expected));
    Release(layer);
}

TEST_F(ReadPixelsMetalTest, RestrictedBuffersGiveZerosAndTheMessage)
{
    CAMetalLayer* layer = CAMetalLayer::New();
    layer->setDevice(device);
    layer->setDrawableSize(MTLSize{8, 8, 1});
    // The layer's default is what makes this back buffer restricted; the test means nothing if the
    // flag is off.
    ASSERT_TRUE(layer->framebufferOnly());
    CAMetalDrawable* drawable = layer->nextDrawable();
    ASSERT_NE(drawable, nullptr);
    metal::g_BackBufferColorSurface.texture = Retain(drawable->texture());
    metal::g_BackBufferColorSurface.width = 8;
    metal::g_BackBufferColorSurface.height = 8;
    metal::g_BackBufferColorSurface.colorSurface = true;

    // The block the read hands back is zeros, not what memory held.
    {
        LogCapture log;
        // The image starts as RGBA32 full of a marker value and must come back as BGRA32 full of
        // zeros, so both the format and the content have to be set even when nothing can be
        // copied.
        Image read(8, 8, kTexFormatRGBA32);
        memset(read.GetImageData(), 0xCD, 8 * 8 * 4);
        metal::ReadPixelsToImage(&metal::g_BackBufferColorSurface, 0, 0, 8, 8, frame, read);
        EXPECT_EQ(LoggedLines(log, "Metal: Cannot read pixels from restricted buffer. Uncheck 'Metal Restricted backbuffer Use' in PlayerSettings."), 1u);
        ASSERT_TRUE(read.IsValid());
        EXPECT_EQ(read.GetFormat(), kTexFormatBGRA32);
        const std::vector<uint8_t> zeros(8 * 8 * 4, 0);
        EXPECT_EQ(memcmp(read.GetImageData(), zeros.data(), zeros.size()), 0);
    }
    {
        LogCapture log;
        std::vector<uint8_t> rgba(8 * 8 * 4, 0xCD);
        // The capture still reports success here; the caller learns of the restriction from the
        // log and the zeroed pixels, not from the return value.
        EXPECT_TRUE(metal::CaptureScreenshot(frame, 0, 0, 8, 8, rgba.data()));
        EXPECT_EQ(log.Count("Metal: Cannot read pixels from restricted buffer."), 1u);
        EXPECT_EQ(rgba, std::vector<uint8_t>(rgba.size(), 0));
    }
    // Nor can it be grabbed.
    {
        ColorRenderSurfaceMetal* destination = NewColor(8, 8, 1, 0);
        metal::CreateColorRenderSurface(device, destination, kRTFormatBGRA32);
        frame.activeColor = &metal::g_BackBufferColorSurface;
        // Only the flag is raised, with no encoder behind it, because a grab without an open pass
        // returns before it gets to the message. It is lowered again below so that TearDown does
        // not try to end an encoder that was never made.
        frame.renderEncoderOpen = true;
        LogCapture log;
        metal::GrabIntoRenderTexture(gfx, frame, destination, nullptr, 0, 0, 8, 8);
        EXPECT_EQ(LoggedLines(log, "Metal: Cannot grab pixels into RenderTexture from restricted buffer. Uncheck 'Metal Restricted backbuffer Use' in PlayerSettings."), 1u);
        EXPECT_TRUE(gfx.copies.empty());
        frame.renderEncoderOpen = false;
        Free(destination);
    }
    Release(layer);
}

TEST_F(ReadPixelsMetalTest, ReadbackIntoAnImageChecksTheTargetAndPlacesTheRectangle)
{
    ColorRenderSurfaceMetal* surface = PatternSurface(16, 10);
    frame.activeColor = surface;
    frame.renderTargetActive = true;
    Image image(8, 6, kTexFormatRGBA32);
    memset(image.GetImageData(), 0, 8 * 6 * 4);
    {
        LogCapture log;
        // Both rectangles leave the 16 by 10 target on one axis only: 12 + 5 = 17 columns here, 8
        // + 3 = 11 rows in the next call. The refusal comes before the pass is touched, so the
        // target stays active.
        EXPECT_FALSE(metal::ReadbackImage(frame, image, 12, 0, 5, 4, 0, 0));
        EXPECT_FALSE(metal::ReadbackImage(frame, image, 0, 8, 4, 3, 0, 0));
        EXPECT_EQ(LoggedLines(log, "Reading pixels out of bounds of the current active render texture", LogType_Error), 2u);
        EXPECT_TRUE(frame.renderTargetActive);
    }
    // Arguments run source x and y, size, then destination x and y. An accepted read ends the
    // target's pass and leaves a new command buffer behind.
    EXPECT_TRUE(metal::ReadbackImage(frame, image, 3, 2, 5, 4, 2, 1));
    EXPECT_FALSE(frame.renderTargetActive);
    EXPECT_NE(frame.commandBuffer, nullptr);
    // Engine rows run bottom-first: source rows 2..5 from the bottom land on
    // image rows 1..4.
    const std::string expected = Numpy(std::string(kPatternPython) +
        "img = np.zeros((6, 8, 4), np.uint8)\n"
        "engine = pattern(16, 10)[::-1]\n"
        "img[1:5, 2:7] = engine[2:6, 3:8][..., [2, 1, 0, 3]]\n"
        "print(img.tobytes().hex())\n");
    // The whole image is compared, so the zeros around the rectangle also prove that nothing was
    // written outside it.
    EXPECT_EQ(Hex(image.GetImageData(), 8 * 6 * 4), Trim(expected));

    // A memoryless target has nothing to read.
    GetGraphicsCaps().hasMemorylessRenderTextures = true;
    ColorRenderSurfaceMetal* memoryless = NewColor(16, 10, 1, kSurfaceCreateMemoryless);
    metal::CreateColorRenderSurface(device, memoryless, kRTFormatARGB32);
    ASSERT_NE(memoryless->texture, nullptr);
    frame.activeColor = memoryless;
    EXPECT_FALSE(metal::ReadbackImage(frame, image, 0, 0, 4, 4, 0, 0));
    Free(memoryless);
    Free(surface);
}

TEST_F(ReadPixelsMetalTest, EqualFormatsGrabOnTheGPU)
{
    ColorRenderSurfaceMetal* source = PatternSurface(16, 12);
    ColorRenderSurfaceMetal* destination = NewColor(6, 5, 1, 0);
    metal::CreateColorRenderSurface(device, destination, kRTFormatARGB32);
    OpenPass(source);
    // Single-sampled: a late-decided store action stays as it is.
    GetGraphicsCaps().metal.hasDeferredStoreActions = true;
    // Any value other than zero would serve: the grab must leave it alone for this source and
    // reset it to zero for the multisampled one further down.
    frame.pendingColorStoreAction = 3;
    // A reference of the test's own keeps the buffer valid after the frame commits it, so its
    // address and status can be checked.
    MTLCommandBuffer* commandBuffer = Retain(frame.commandBuffer);
    metal::GrabIntoRenderTexture(gfx, frame, destination, nullptr, 4, 3, 6, 5);
    EXPECT_EQ(frame.pendingColorStoreAction, 3);
    // Recorded, not run: the CPU neither waited nor read.
    EXPECT_EQ(frame.commandBuffer, commandBuffer);
    EXPECT_EQ(commandBuffer->status(), MTLCommandBufferStatusNotEnqueued);
    EXPECT_FALSE(frame.renderEncoderOpen);
    EXPECT_FALSE(frame.renderTargetStateValid);
    EXPECT_TRUE(gfx.copies.empty());
    // The copy has only been recorded so far; the destination holds the pixels once the buffer has
    // run.
    metal::CommitAndWait(frame);
    const std::vector<uint8_t> pixels = ReadRGBA8(destination->texture);
    // Stored rows 12 - 3 - 5 = 4 up to 9. There is no channel swap, since source and destination
    // share a layout and the GPU copies the bytes as they are.
    const std::string expected = Numpy(std::string(kPatternPython) +
        "print(pattern(16, 12)[12 - 3 - 5:12 - 3, 4:10].tobytes().hex())\n");
    EXPECT_EQ(Hex(pixels.data(), pixels.size()), Trim(expected));

    // A multisampled source copies from its resolve texture, and its pending
    // late store action is dropped.
    ColorRenderSurfaceMetal* msaa = NewColor(6, 5, 4, 0);
    metal::CreateColorRenderSurface(device, msaa, kRTFormatARGB32);
    // A committed buffer takes no more encoders, so a new one is needed before OpenPass records on
    // it.
    metal::PrepareCommandBuffer(frame);
    OpenPass(msaa);
    frame.pendingColorStoreAction = 3;
    metal::GrabIntoRenderTexture(gfx, frame, destination, nullptr, 0, 0, 6, 5);
    EXPECT_EQ(frame.pendingColorStoreAction, 0);
    EXPECT_FALSE(frame.renderEncoderOpen);
    metal::CommitAndWait(frame);
    Free(msaa);
    Release(commandBuffer);
    Free(source);
    Free(destination);
}

TEST_F(ReadPixelsMetalTest, OtherFormatsGrabThroughTheCPUOrTheDeviceCopy)
{
    ColorRenderSurfaceMetal* source = PatternSurface(16, 12);
    // The ids let the pairs in gfx.copies be matched to surfaces, source first and destination
    // second.
    source->textureID = TextureID(4201);
    ColorRenderSurfaceMetal* destination = NewColor(6, 5, 1, 0);
    destination->textureID = TextureID(4202);
    metal::CreateColorRenderSurface(device, destination, kRTFormatARGBHalf);
    ASSERT_NE(destination->texture, nullptr);
    ASSERT_EQ(destination->texture->pixelFormat(), MTLPixelFormatRGBA16Float);

    // An offset rectangle: read back and written in the destination's layout.
    OpenPass(source);
    // The formats differ and the rectangle is only part of the source, so neither a plain GPU copy
    // nor the device's copy fits; the empty copy list and the ended target show that the pixels
    // went through the CPU.
    metal::GrabIntoRenderTexture(gfx, frame, destination, nullptr, 4, 3, 6, 5);
    EXPECT_TRUE(gfx.copies.empty());
    EXPECT_FALSE(frame.renderTargetActive);
    EXPECT_NE(frame.commandBuffer, nullptr);
    std::vector<uint16_t> halves(6 * 5 * 4);
    // A texel is four halves, so a row is 6 * 8 = 48 bytes.
    destination->texture->getBytes(halves.data(), 6 * 8, MTLRegionMake2D(0, 0, 6, 5), 0);
    const std::string expected = Numpy(std::string(kPatternPython) +
        "p = pattern(16, 12)[12 - 3 - 5:12 - 3, 4:10][..., [2, 1, 0, 3]].astype(np.float32) / 255\n"
        "print(p.astype(np.float16).tobytes().hex())\n");
    // The comparison is exact to the bit: each byte is divided by 255 as a float and must round to
    // the same half that numpy gives.
    EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(halves.data()), halves.size() * 2), Trim(expected));

    // The whole of an equally large target at the origin: the device's copy.
    ColorRenderSurfaceMetal* full = NewColor(16, 12, 1, 0);
    full->textureID = TextureID(4203);
    metal::CreateColorRenderSurface(device, full, kRTFormatARGBHalf);
    OpenPass(source);
    // Same formats as before, but now the rectangle covers all of both surfaces, and the grab
    // hands the work to the device as one recorded copy.
    metal::GrabIntoRenderTexture(gfx, frame, full, nullptr, 0, 0, 16, 12);
    ASSERT_EQ(gfx.copies.size(), 1u);
    EXPECT_EQ(gfx.copies[0], std::make_pair(4201u, 4203u));

    // Without an open pass nothing happens; a memoryless source says why not.
    metal::EndCurrentEncoder(frame);
    metal::GrabIntoRenderTexture(gfx, frame, full, nullptr, 0, 0, 16, 12);
    EXPECT_EQ(gfx.copies.size(), 1u);
    GetGraphicsCaps().hasMemorylessRenderTextures = true;
    ColorRenderSurfaceMetal* memoryless = NewColor(16, 12, 1, kSurfaceCreateMemoryless);
    metal::CreateColorRenderSurface(device, memoryless, kRTFormatARGB32);
    frame.activeColor = memoryless;
    // Raised without an encoder to get past the open-pass condition that stopped the grab just
    // above, and lowered again before TearDown.
    frame.renderEncoderOpen = true;
    {
        LogCapture log;
        metal::GrabIntoRenderTexture(gfx, frame, full, nullptr, 0, 0, 16, 12);
        EXPECT_EQ(LoggedLines(log, "Metal: Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from Texture."), 1u);
    }
    EXPECT_EQ(gfx.copies.size(), 1u);
    frame.renderEncoderOpen = false;
    Free(memoryless);
    Free(full);
    Free(source);
    Free(destination);
}
} // namespace

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"

namespace
{
// The read-back paths as the device runs them, between passes it opened.
class ReadPixelsMetalDeviceTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        FloatToHalfConverter::InitializePrecomputeTables();
        // Caps and hooks are saved before they are overwritten below, since both are global and
        // other tests rely on them.
        savedCaps = GetGraphicsCaps();
        savedShell = GetMetalShellHooks();
        if (!TextureIdMap::IsInitialized())
        {
            // The map may already have been set up by someone else; ownsMap makes sure that only
            // the fixture that created it takes it down.
            TextureIdMap::Initialize();
            ownsMap = true;
        }
        // Static because the hook is a lambda without captures. The hooks go in before the device
        // is created: its constructor is given only the MTLDevice, and the queue is supplied
        // through the hook.
        s_Queue = queue;
        MetalShellHooks shell = {};
        shell.getMetalCommandQueue = [] { return s_Queue; };
        SetMetalShellHooks(shell);
        InitMetalGraphicsCaps(GetGraphicsCaps(), QueryMetalCaps(device, 170000));
        gfx = new GfxDeviceMetal(device);
    }
    void TearDown() override
    {
        // Runs in the reverse order of SetUp: surfaces go while the device that made them still
        // exists, the device goes next, and the globals and the id map it used come last.
        for (RenderSurfaceHandle& handle : surfaces)
            gfx->DestroyRenderSurface(handle);
        delete gfx;
        SetMetalShellHooks(savedShell);
        GetGraphicsCaps() = savedCaps;
        if (ownsMap)
            TextureIdMap::Cleanup();
        MetalDeviceTest::TearDown();
    }
    ColorRenderSurfaceMetal* Color(int width, int height, RenderTextureFormat format)
    {
        // Each handle is kept in surfaces so that TearDown destroys it; tests must not free the
        // returned surface themselves.
        surfaces.push_back(gfx->CreateRenderColorSurface(gfx->CreateTextureID(), width, height, 1, 1, kTexDim2D,
                                                         format, 0));
        return static_cast<ColorRenderSurfaceMetal*>(surfaces.back().object);
    }
    // The target cleared to the colour by its pass's load action.
    void ClearTarget(RenderSurfaceBase* color, const ColorRGBAf& value)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        // The target asks to keep its contents, so the colour a test finds later can only have
        // come from the Clear call.
        setup.colorLoadAction[0] = kGfxRTLoadActionLoad;
        gfx->SetRenderTargets(setup);
        gfx->Clear(kGfxClearColor, value, 1.0f, 0);
    }
    template<class T>
    std::vector<T> Pixels(MTLTexture* texture)
    {
        // Submits the device's work, then commits an empty buffer to the same queue and waits for
        // it. A queue runs its buffers in the order they were committed, so the earlier work is
        // done by the time the texture is read.
        gfx->FinishRendering();
        MTLCommandBuffer* buffer = s_Queue->commandBuffer();
        buffer->commit();
        buffer->waitUntilCompleted();
        // T is the type of one channel, and four channels are assumed: uint8_t for BGRA8, uint16_t
        // for halves. A 4 wide half texture has rows of 4 * 4 * 2 = 32 bytes.
        std::vector<T> pixels(texture->width() * texture->height() * 4);
        texture->getBytes(pixels.data(), texture->width() * 4 * sizeof(T),
                          MTLRegionMake2D(0, 0, texture->width(), texture->height()), 0);
        return pixels;
    }

    static MTLCommandQueue* s_Queue;
    GfxDeviceMetal* gfx = nullptr;
    GraphicsCaps savedCaps;
    MetalShellHooks savedShell;
    bool ownsMap = false;
    std::vector<RenderSurfaceHandle> surfaces;
};
MTLCommandQueue* ReadPixelsMetalDeviceTest::s_Queue = nullptr;

// The device's pass is what a grab or a read-back copies from: the cleared
// colour arrives in the destination, on the GPU for equal formats and
// through the CPU for an offset rectangle of another format; the pass opens
// again for the next draw.
TEST_F(ReadPixelsMetalDeviceTest, GrabsCopyTheCurrentTargetsPass)
{
    ColorRenderSurfaceMetal* source = Color(8, 8, kRTFormatARGB32);
    ColorRenderSurfaceMetal* same = Color(8, 8, kRTFormatARGB32);
    ColorRenderSurfaceMetal* other = Color(4, 4, kRTFormatARGBHalf);
    ASSERT_NE(other->texture, nullptr);
    ASSERT_NE(other->texture->pixelFormat(), source->texture->pixelFormat());

    ClearTarget(source, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    gfx->GrabIntoRenderTexture(RenderSurfaceHandle(same), RenderSurfaceHandle(), 0, 0, 8, 8);
    // The grab ended the pass, so this stands for the next draw, which has to find an encoder open
    // again.
    gfx->BeforeDrawCall();
    EXPECT_NE(gfx->GetRenderEncoder(), nullptr);
    const std::vector<uint8_t> copied = Pixels<uint8_t>(same->texture);
    // BGRA8: red is the third byte.
    for (size_t i = 0; i < copied.size(); i += 4)
        ASSERT_EQ(std::vector<uint8_t>(copied.begin() + i, copied.begin() + i + 4),
                  std::vector<uint8_t>({0, 0, 255, 255})) << "pixel " << i / 4;

    // The same pass read back on the CPU.
    ClearTarget(source, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    Image image(2, 2, kTexFormatRGBA32);
    // The image is RGBA32 while the target stores BGRA, so red moves from the third byte to the
    // first.
    EXPECT_TRUE(gfx->ReadbackImage(image, 3, 3, 2, 2, 0, 0));
    EXPECT_EQ(std::vector<uint8_t>(image.GetImageData(), image.GetImageData() + 16),
              std::vector<uint8_t>({255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}));

    ClearTarget(source, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // A 4 by 4 part at (2, 2) of an 8 by 8 source, into another format, takes the path through the
    // CPU.
    gfx->GrabIntoRenderTexture(RenderSurfaceHandle(other), RenderSurfaceHandle(), 2, 2, 4, 4);
    // RGBA halves: 0.0 is 0x0000, 1.0 is 0x3C00.
    const std::vector<uint16_t> converted = Pixels<uint16_t>(other->texture);
    for (size_t i = 0; i < converted.size(); i += 4)
        ASSERT_EQ(std::vector<uint16_t>(converted.begin() + i, converted.begin() + i + 4),
                  std::vector<uint16_t>({0, 0x3C00, 0, 0x3C00})) << "pixel " << i / 4;
}
// A shell hands the device surfaces of its own as the back buffer: a
// screenshot reads those, rows bottom-first.
TEST_F(ReadPixelsMetalDeviceTest, ScreenshotsReadTheBackBufferTheShellInstalled)
{
    ColorRenderSurfaceMetal* back = Color(6, 4, kRTFormatARGB32);
    gfx->SetBackBufferColorDepthSurface(back, nullptr);
    // Asks the device for its back buffer instead of using back directly, so the clear goes to
    // whatever surface the device took from the call above.
    ClearTarget(gfx->GetBackBufferColorSurface(), ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    std::vector<uint8_t> rgba(6 * 4 * 4, 0xCD);
    // The clear has not been submitted yet; the capture itself has to finish the pass and wait
    // before it reads.
    EXPECT_TRUE(gfx->CaptureScreenshot(0, 0, 6, 4, rgba.data()));
    // Blue in RGBA is (0, 0, 255, 255). Bytes passed on in the stored BGRA order would read (255,
    // 0, 0, 255) and fail.
    for (size_t i = 0; i < rgba.size(); i += 4)
        ASSERT_EQ(std::vector<uint8_t>(rgba.begin() + i, rgba.begin() + i + 4),
                  std::vector<uint8_t>({0, 0, 255, 255})) << "pixel " << i / 4;
}
} // namespace
