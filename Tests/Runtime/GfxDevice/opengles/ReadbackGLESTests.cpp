// Reading framebuffer pixels into CPU images on llvmpipe: straight reads,
// float reads of half-float targets, converted reads and rectangles placed
// into larger images.

#include "Tests/Runtime/GfxDevice/opengles/GLESDeviceTextureTest.h"

#include "Runtime/GfxDevice/opengles/ReadbackGLES.h"
#include "Runtime/Graphics/Image.h"

#include <random>

namespace
{
using ReadbackGLESTest = GLESDeviceTextureTest;

// One RGBA16F target is read twice, into a float image and into an 8-bit one. The source format
// passed in is the same both times, so the image's format decides the path.
TEST_F(ReadbackGLESTest, HalfFloatTargetsReadAsFloatsOrThroughTheFloatBuffer)
{
    ApiGLES& api = Api();
    GLuint texture = api.GenTexture();
    api.BindTexture(0, texture, GL_TEXTURE_2D);
    api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA16F, 4, 4);
    gl::Handle framebuffer = AttachColor(texture, GL_TEXTURE_2D, 0, 0);
    // These values are exact in half floats, so the float read can be compared for equality. 2.0
    // lies outside 0 to 1 and would come back as 1.0 from a normalized step.
    const float clear[4] = { 0.25f, 0.5f, 2.0f, 1.0f };
    ::glClearBufferfv(GL_COLOR, 0, clear);

    // Direct: 2.0 survives, so no 8-bit step was taken.
    Image floats(4, 4, kTexFormatRGBAFloat);
    gles::ReadPixelsIntoImage(api, kFormatRGBA16_SFloat, floats, 0, 0, 4, 4, 0, 0);
    const float* f = reinterpret_cast<const float*>(floats.GetImageData());
    for (int i = 0; i < 16 * 4; ++i)
        EXPECT_EQ(f[i], clear[i % 4]) << i;

    // Into 8 bits through an RGBA float buffer.
    Image bytes(4, 4, kTexFormatRGBA32);
    gles::ReadPixelsIntoImage(api, kFormatRGBA16_SFloat, bytes, 0, 0, 4, 4, 0, 0);
    // 0.25 * 255 is 63.75, so 64; 0.5 * 255 is 127.5, so 127 or 128, which the tolerance of 1
    // allows; 2.0 clamps to 255.
    const uint8_t expected[4] = { 64, 128, 255, 255 };
    for (int i = 0; i < 16 * 4; ++i)
        EXPECT_NEAR(bytes.GetImageData()[i], expected[i % 4], 1) << i;
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Release(framebuffer);
    api.DeleteTexture(texture);
}

TEST_F(ReadbackGLESTest, RectanglesLandAtTheirPlaceAndStayInsideTheImage)
{
    // A fixed seed gives the same texels on every run, and random content makes a shifted row or
    // column show up as a mismatch.
    std::mt19937 random(5);
    std::vector<uint8_t> texels(8 * 8 * 4);
    for (uint8_t& b : texels)
        b = static_cast<uint8_t>(random());
    RenderSurfaceBase* target = TargetWith(texels);
    // Rows are 8 texels of 4 bytes, so texel (1, 1) starts at byte 36.
    auto texel = [&](int x, int y) { return &texels[(y * 8 + x) * 4]; };

    // The written size is what should remain of the rectangle after clipping to the 8 x 8 image.
    struct Case
    {
        const char* what;
        int x, y, width, height, destX, destY;
        int writtenWidth, writtenHeight;
    };
    // At (6, 5) a 4 x 4 rectangle keeps 2 columns and 3 rows. At x = -2 a width of 3 keeps one
    // column, and it must be source column 2, not column 0.
    const Case cases[] = {
        { "inside, narrower than the image", 1, 1, 4, 3, 3, 2, 4, 3 },
        { "past the right and bottom edges", 0, 0, 4, 4, 6, 5, 2, 3 },
        { "before the left edge", 0, 0, 3, 2, -2, 1, 1, 2 },
    };
    for (const Case& c : cases)
    {
        // The image sits inside a larger block whose guard bytes must stay.
        std::vector<uint8_t> memory(8 * 8 * 4 + 64, 0xEE);
        ImageReference image(8, 8, 8 * 4, kTexFormatRGBA32, memory.data());
        // Zeroes the image part alone; the last 64 bytes keep 0xEE as the guard.
        std::fill_n(memory.begin(), 8 * 8 * 4, 0);
        m_Device->ReadbackImage(image, c.x, c.y, c.width, c.height, c.destX, c.destY);
        int written = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const uint8_t* pixel = &memory[(y * 8 + x) * 4];
                const int sx = x - c.destX + c.x, sy = y - c.destY + c.y;
                // Only x needs the lower clamp, because no case has a negative destY. The loops
                // end at 8, which clips the right and bottom edges.
                const bool inside = x >= std::max(c.destX, 0) && y >= c.destY && x < c.destX + c.width && y < c.destY + c.height;
                if (inside)
                {
                    ++written;
                    EXPECT_TRUE(std::equal(pixel, pixel + 4, texel(sx, sy))) << c.what << " at " << x << "," << y;
                }
                else
                    EXPECT_EQ(pixel[0] | pixel[1] | pixel[2] | pixel[3], 0) << c.what << " at " << x << "," << y;
            }
        // The count guards the test's own arithmetic: a wrong inside condition would give another
        // number of texels.
        EXPECT_EQ(written, c.writtenWidth * c.writtenHeight) << c.what;
        EXPECT_TRUE(std::all_of(memory.begin() + 8 * 8 * 4, memory.end(), [](uint8_t b) { return b == 0xEE; })) << c.what;
    }

    // Another layout is read as RGBA8 and converted.
    Image rgb(8, 8, kTexFormatRGB24);
    m_Device->ReadbackImage(rgb, 0, 0, 8, 8, 0, 0);
    // Compares three bytes per texel and drops the alpha, with image rows packed at 24 bytes.
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(std::equal(rgb.GetImageData() + i * 3, rgb.GetImageData() + i * 3 + 3, &texels[i * 4])) << i;

    // The call receives a bare pointer, so the vector must already have room for 8 * 8 RGBA
    // texels.
    std::vector<uint8_t> screenshot(8 * 8 * 4);
    EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, 8, 8, screenshot.data()));
    EXPECT_EQ(screenshot, texels);
    DestroyTarget(target);
}
} // namespace
